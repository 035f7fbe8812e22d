#pragma once

#include <cstddef>
#include <string_view>

namespace library {

// Turns the bytes of a file name into UTF-16 without losing any: UTF-8 is decoded as usual and every byte of
// an ill-formed sequence becomes its escape (base::decodeFileName), so base::encodeFileName gives the same
// bytes back and two names that would both show as "bad�.txt" stay two names. A leading byte-order mark is
// kept as part of the name. Well-formed names, nearly all of them, take a short direct path.
class NameDecoder {
public:
    // Writes the name to out, which has room for raw.size() units, and returns the number of units written.
    std::size_t decode(std::string_view raw, char16_t *out);
};

} // namespace library
