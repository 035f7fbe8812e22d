/*
 * Scans the process's status file line by line for a prefix and parses the number after it.
 */
#include "bench/data/ProcessStatus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

long statusKiB(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    const std::size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status)) {
        // strtol skips the padding and stops at the unit: "VmRSS:    2048 kB" gives 2048.
        if (std::strncmp(line, field, length) == 0)
            kib = std::strtol(line + length, nullptr, 10);
    }
    if (status)
        std::fclose(status);
    return kib;
}

} // namespace bench
