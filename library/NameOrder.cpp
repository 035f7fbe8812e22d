#include "library/NameOrder.h"

#include "base/FileNames.h"

#include <QChar>

namespace library {

namespace {

char16_t upperAscii(char16_t unit)
{
    return char16_t(unit - (char16_t(unit - u'a') < 26 ? u'a' - u'A' : 0));
}

// Code unit by code unit, as NTFS's upcase table works: a surrogate maps to itself.
char16_t upperUnit(char16_t unit)
{
    if (unit < 0x80)
        return upperAscii(unit);
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return upper <= 0xFFFF ? char16_t(upper) : unit;
}

std::uint64_t packUnits(const char16_t *key, std::size_t from, std::size_t length)
{
    std::uint64_t packed = 0;
    for (std::size_t i = from; i < from + 4; ++i)
        packed = packed << 16 | (i < length ? key[i] : 0);
    return packed;
}

} // namespace

SortPrefix writeSortKey(std::u16string_view name, char16_t *key)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A byte that is not UTF-8 sorts as the U+FFFD it is shown as, so twins stand side by side.
        const bool escaped = base::isEscapedByte(name[i]) && !(i > 0 && QChar::isHighSurrogate(name[i - 1]));
        key[i] = escaped ? char16_t(QChar::ReplacementCharacter) : upperUnit(name[i]);
    }
    return {packUnits(key, 0, name.size()), packUnits(key, 4, name.size())};
}

} // namespace library
