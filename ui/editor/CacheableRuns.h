#pragma once

#include <cstddef>

// Keeps the key at the end of a very long line cheap. The editor lays a changed line out whole, measuring it
// piece by piece (a piece ends where the style changes); it remembers the widths of a piece only when the
// piece is shorter than LongestKeptPiece bytes, so a megabyte of one style is shaped afresh on every key.
// Cutting the style runs of a long line into short pieces, each drawn in a twin of its style that looks
// exactly alike, lets every unchanged piece be found again. Pieces end where the text itself says (a hash of
// the few bytes before a cut), so an edit moves only the cuts near it.
namespace ui::cacheable {

// The editor remembers the widths of pieces shorter than this.
constexpr std::size_t LongestKeptPiece = 29;
// Lines up to this length are not cut.
constexpr std::size_t LongLine = 4096;
// Adjacent pieces of one style must differ in style number: the style and two twins let a piece take the
// variant its content picks unless its left neighbour already has it.
constexpr int VariantsPerStyle = 3;

// The style numbers: the lexer's own styles are 0 .. baseCount - 1; variant v (1 or 2) of style s is
// baseCount * v + s.
struct TwinStyles {
    int baseCount;

    int twin(int base, int variant) const { return baseCount * variant + base; }
    int baseOf(int style) const { return style >= 0 && style < styleCount() ? style % baseCount : style; }
    int variantOf(int style) const { return style / baseCount; }
    int styleCount() const { return baseCount * VariantsPerStyle; }
};

// Whether a line of length bytes is cut: shorter lines are laid out quickly anyway and keep their plain styles.
constexpr bool isLongLine(std::size_t length)
{
    return length > LongLine;
}

// Cuts every run of one style in the stretch [text, text + size) of a long line that is longer than
// LongestKeptPiece into pieces of at most that length where the text allows (cuts fall only before an ASCII
// byte or a common CJK ideograph, so no character, combining mark or joined sequence is split), giving the
// pieces twin styles in place in styles. The base style of every byte is kept. styleBefore is the style of the
// byte just before the stretch (NoStyle at the start of the line): a first piece of the same base takes
// another variant, so the two stay apart.
constexpr int NoStyle = -1;
void cutLongRuns(const char *text, char *styles, std::size_t size, TwinStyles twins, int styleBefore);

// How many pieces' widths the editor should remember to find every piece of a line of lineLength bytes again
// on its next layout. The memory is two-way associative, so it needs many more places than pieces to keep
// them all: one place per byte of the line, from the editor's own 1,024 up to 1,048,576 places (16 MB when
// empty; a piece kept costs about five times its length more), which covers a line of about a megabyte.
unsigned long placesToKeep(std::size_t lineLength);

} // namespace ui::cacheable
