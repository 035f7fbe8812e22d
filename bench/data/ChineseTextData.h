#pragma once

#include <QString>

namespace bench {

// The path of a note of about kib KiB of Chinese prose in benchDataFolder(): UTF-8 with the byte-order mark,
// LF breaks, lines of 20 to 60 characters drawn evenly from characters, with "，" between clauses and "。"
// at the end of each line. Generated on first use under name and reused later; the same characters give
// the same bytes on every run.
QString chineseTextNotePath(const QString &name, const QString &characters, int kib);

} // namespace bench
