#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The order in which NTFS lists a folder: ordinal over the upper-cased UTF-16 code units of the names. Names
// that differ only in letter case then compare by their own code units, so the order is total and the same
// on every file system. A byte that is not UTF-8 (kept as its escape, see base/FileNames.h) sorts as the U+FFFD
// it is shown as; twins that then look alike ("bad\xff.txt" and "bad\xef\xbf\xbd.txt" both show "bad�.txt")
// compare by their own code units, which puts the escaped byte (U+DC80 + byte) before a real U+FFFD.
namespace library {

// The first eight units of a key as two numbers, padded with zeros (a unit no name holds, so a shorter key
// still sorts first): most comparisons end there.
struct SortPrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator==(const SortPrefix &, const SortPrefix &) = default;
    bool operator<(const SortPrefix &other) const { return high != other.high ? high < other.high : low < other.low; }
};

// Writes the upper-cased units of name to key, which has room for name.size() units, and returns its prefix.
SortPrefix writeSortKey(std::u16string_view name, char16_t *key);

struct SortName {
    SortPrefix prefix;
    std::u16string_view key;
    std::u16string_view name;
};

inline bool sortsBefore(const SortName &a, const SortName &b)
{
    if (!(a.prefix == b.prefix))
        return a.prefix < b.prefix;
    const int byKey = a.key.compare(b.key);
    return byKey != 0 ? byKey < 0 : a.name < b.name;
}

} // namespace library
