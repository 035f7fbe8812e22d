#pragma once

#include <cstddef>

// The Pascal lexical rules behind ui::PascalLexer, kept free of the editor so the rules stay readable.
// The scanner works one line at a time: a line's styles depend only on its text and the state left at the
// end of the line before it, which is what lets the editor restart styling at any line.
namespace ui::pascal {

// The style numbers the editor shows. Floats, hexadecimal numbers, character codes and identifiers all keep
// the default style on purpose: only whole decimal numbers are coloured.
enum Style : char {
    Default = 0,
    Comment = 1,
    Keyword = 2,
    Number = 3,
    String = 4,
    Directive = 5,
};

// What is still open at the end of a line. Strings and // comments never continue onto the next line.
enum class LineState : int {
    Normal = 0,
    BraceComment,   // { ...
    ParenComment,   // (* ...
    BraceDirective, // {$ ...
    ParenDirective, // (*$ ...
};

// Styles the bytes [text, text + size) of one line (without its line break) that starts in state `state`:
// writes one style per byte to styles and returns the state at the end of the line.
LineState scanLine(const char *text, std::size_t size, LineState state, char *styles);

// The style of a line-break byte that ends a line in `state` (comments keep their colour across it).
char lineBreakStyle(LineState state);

// Whether a byte of the default style always lies between tokens, so that a scan of the rest of its line in
// the normal state, from just after it, styles that rest as the scan of the whole line did. True for spaces
// and most punctuation; false for the bytes a multi-byte default token can hold (letters, digits, $ # & and
// the . + - of a float such as 2.5E-3) and for the / and ( that a byte after them can turn into the start of a
// comment.
bool separatesTokens(unsigned char byte);

// Whether word (ASCII, any letter case) is a Pascal reserved word.
bool isReservedWord(const char *word, std::size_t size);

} // namespace ui::pascal
