#pragma once

#include <cstddef>

namespace base {

// The well-formed UTF-8 sequence at p (p < end): its length, with its code point in code; 0 when the bytes
// there do not form one (overlong forms, encoded surrogates, code points beyond U+10FFFF, stray or missing
// continuation bytes). Inline: file names are decoded with it on every scan of the library.
inline int utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t &code)
{
    const unsigned char lead = *p;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || end - p < length)
        return 0;
    code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace base
