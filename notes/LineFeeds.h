#pragma once

#include "notes/NoteFile.h"

#include <cstddef>

namespace notes {

// The bytes a write puts for each LF of the editor's text (one to three; the fourth is padding).
struct Separator {
    char bytes[4];
    std::size_t size;
};

Separator separatorOf(LineBreak form);

// Room that expandLineFeeds may use past the bytes it returns.
inline constexpr std::size_t ExpandSlack = 64;

// Copies text[0, size) to out with every LF replaced by separator and returns the bytes written. out needs
// room for size * separator.size + ExpandSlack bytes.
std::size_t expandLineFeeds(const char *text, std::size_t size, char *out, const Separator &separator);

// The two ways of doing it: any processor, and 32 bytes at a time (only when hasAvx2()).
std::size_t expandLineFeedsPortable(const char *text, std::size_t size, char *out, const Separator &separator);
std::size_t expandLineFeedsVector(const char *text, std::size_t size, char *out, const Separator &separator);

} // namespace notes
