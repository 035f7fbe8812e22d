#include "library/NameDecoding.h"

#include "base/FileNames.h"
#include "base/Utf8Sequence.h"

#include <QString>

#include <algorithm>

namespace library {

namespace {

constexpr std::size_t NotWellFormed = std::size_t(-1);

// The number of units written, or NotWellFormed at the first overlong form, encoded surrogate, code point
// beyond U+10FFFF, stray or missing continuation byte.
std::size_t decodeWellFormed(std::string_view raw, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    const auto *end = p + raw.size();
    char16_t *o = out;
    while (p < end) {
        char32_t code;
        const int length = base::utf8Sequence(p, end, code);
        if (length == 0)
            return NotWellFormed;
        if (code >= 0x10000) {
            *o++ = char16_t(0xD7C0 + (code >> 10));
            *o++ = char16_t(0xDC00 | (code & 0x3FF));
        } else {
            *o++ = char16_t(code);
        }
        p += length;
    }
    return std::size_t(o - out);
}

} // namespace

std::size_t NameDecoder::decode(std::string_view raw, char16_t *out)
{
    const std::size_t units = decodeWellFormed(raw, out);
    if (units != NotWellFormed)
        return units;
    // An escaped byte is one unit and a well-formed sequence of n bytes at most n units: the room suffices.
    const QString name = base::decodeFileName(QByteArrayView(raw.data(), qsizetype(raw.size())));
    std::copy_n(name.utf16(), name.size(), out);
    return std::size_t(name.size());
}

} // namespace library
