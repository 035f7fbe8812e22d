#pragma once

#include <QString>

// Big single notes for the benchmarks that load, show and save one note: UTF-8 with the byte-order mark,
// mixed ASCII words and CJK runs, CR LF breaks, 60 to 100 characters a line. The text depends only on the
// size, so every run and every benchmark program sees the same bytes.
namespace bench {

// The path of a note of about megabytes MiB in benchDataFolder(), generated on first use and reused later.
// Any size of at least 1 works (1, 10, 20 and 100 are the ones the benchmarks use).
QString benchNotePath(int megabytes);

// The same text in one line of about megabytes MiB, words joined by spaces: a log, minified data or pasted
// base64 in a real note. Generated the same way.
QString benchLongLineNotePath(int megabytes);

// The path of a note of about 10 KiB, a typical hand-written note, generated the same way.
QString benchSmallNotePath();

} // namespace bench
