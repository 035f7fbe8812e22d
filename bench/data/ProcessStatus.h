#pragma once

// What the system tells about this process, for the benchmarks' memory figures.
namespace bench {

// The value of a line of /proc/self/status in KiB, such as "VmRSS:" (resident now) or "VmHWM:" (its peak);
// 0 when the line or the file is missing.
long statusKiB(const char *field);

} // namespace bench
