#include "library/NameDecoding.h"

#include "base/FileNames.h"

#include <QString>

#include <algorithm>

namespace library {

namespace {

constexpr std::size_t NotWellFormed = std::size_t(-1);

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The number of units written, or NotWellFormed at the first overlong form, encoded surrogate, code point
// beyond U+10FFFF, stray or missing continuation byte.
std::size_t decodeWellFormed(std::string_view raw, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    const auto *end = p + raw.size();
    char16_t *o = out;
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *o++ = lead;
            ++p;
            continue;
        }
        const std::ptrdiff_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0xC2 || lead > 0xF4 || end - p < length)
            return NotWellFormed;
        char32_t code = lead & (0x7F >> length);
        for (std::ptrdiff_t i = 1; i < length; ++i) {
            if (!isContinuation(p[i]))
                return NotWellFormed;
            code = code << 6 | (p[i] & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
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
