#include "ui/editor/PascalLexerScan.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <string_view>
#include <vector>

namespace ui::pascal {

namespace {

// Reserved words of Object Pascal, plus the method and calling-convention directives that Pascal editors
// traditionally colour with them. Words that are directives only inside property declarations (read, write,
// index, name, default...) are left out: they are far more often ordinary identifiers. Lower case.
// clang-format off
constexpr auto ReservedWordList = std::to_array<std::string_view>({
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "begin", "case", "cdecl",
    "class", "const", "constructor", "destructor", "dispinterface", "div", "do", "downto", "dynamic",
    "else", "end", "except", "export", "exports", "external", "far", "file", "finalization",
    "finally", "for", "forward", "function", "goto", "if", "implementation", "in", "inherited",
    "initialization", "inline", "interface", "is", "label", "library", "mod", "near", "nil", "not",
    "object", "of", "on", "or", "out", "overload", "override", "packed", "pascal", "private",
    "procedure", "program", "property", "protected", "public", "published", "raise", "record",
    "register", "reintroduce", "repeat", "resourcestring", "safecall", "set", "shl", "shr",
    "stdcall", "string", "then", "threadvar", "to", "try", "type", "unit", "until", "uses", "var",
    "virtual", "while", "with", "xor",
});
// clang-format on
constexpr std::size_t LongestReservedWord = 14;

// Reserved words bucketed by length and first and last letter: a lookup, made for every identifier of the
// text being shown, compares against one word or two at most.
class ReservedWords {
public:
    ReservedWords()
    {
        for (const std::string_view word : ReservedWordList) {
            m_buckets[bucketOf(word)].push_back(word);
            m_pairs.set(pairOf(word));
        }
    }

    bool contains(std::string_view lowerWord) const
    {
        // Most words of a note are no reserved word: their first two letters already tell.
        if (lowerWord.size() < 2 || !isLowerLetter(lowerWord[0]) || !isLowerLetter(lowerWord[1])
            || !m_pairs.test(pairOf(lowerWord)))
            return false;
        const auto &bucket = m_buckets[bucketOf(lowerWord)];
        return std::find(bucket.begin(), bucket.end(), lowerWord) != bucket.end();
    }

private:
    static std::size_t bucketOf(std::string_view word)
    {
        const auto first = static_cast<unsigned char>(word.front());
        const auto last = static_cast<unsigned char>(word.back());
        return (word.size() * 31 + std::size_t{first} * 7 + last) % Buckets;
    }

    static bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
    static std::size_t pairOf(std::string_view word)
    {
        return std::size_t(word[0] - 'a') * 26 + std::size_t(word[1] - 'a');
    }

    static constexpr std::size_t Buckets = 256;
    std::array<std::vector<std::string_view>, Buckets> m_buckets;
    std::bitset<std::size_t(26) * 26> m_pairs; // the first two letters of every reserved word
};

constexpr bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isHexDigit(unsigned char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Bytes of multi-byte UTF-8 characters count as identifier characters, as Unicode letters do in Delphi.
constexpr bool isIdentifierStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool isIdentifierChar(unsigned char c)
{
    return isIdentifierStart(c) || isDigit(c);
}
// A byte that starts no token and stays default: spaces, most punctuation, control characters.
constexpr std::array<bool, 256> PlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0; c < 256; ++c)
        plain[std::size_t(c)] =
            !isIdentifierStart(static_cast<unsigned char>(c)) && !isDigit(static_cast<unsigned char>(c));
    for (const unsigned char c : std::string_view("{(/'$#&"))
        plain[c] = false;
    return plain;
}();
bool isPlain(unsigned char c)
{
    return PlainBytes[c];
}
bool isAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// One pass over a line: `pos` walks the text, every token paints its bytes, `state` carries what is open.
class LineScanner {
public:
    LineScanner(const char *text, std::size_t size, char *styles)
        : m_text(reinterpret_cast<const unsigned char *>(text))
        , m_size(size)
        , m_styles(styles)
    {}

    // Most of a note is plain text: the line starts out all default, and only tokens of another style paint.
    LineState run(LineState state)
    {
        std::memset(m_styles, Default, m_size);
        state = finishOpenBlock(state);
        while (state == LineState::Normal) {
            while (m_pos < m_size && isPlain(m_text[m_pos]))
                ++m_pos;
            if (m_pos == m_size)
                break;
            state = scanToken();
        }
        return state;
    }

private:
    unsigned char at(std::size_t pos) const { return pos < m_size ? m_text[pos] : 0; }

    void paint(std::size_t end, char style)
    {
        if (style != Default)
            std::memset(m_styles + m_pos, style, end - m_pos);
        m_pos = end;
    }

    // Continues a comment or directive left open: paints up to and including its closer, or the whole line.
    LineState finishOpenBlock(LineState state)
    {
        switch (state) {
        case LineState::BraceComment:
            return closeBlock("}", Comment, state);
        case LineState::ParenComment:
            return closeBlock("*)", Comment, state);
        case LineState::BraceDirective:
            return closeBlock("}", Directive, state);
        case LineState::ParenDirective:
            return closeBlock("*)", Directive, state);
        case LineState::Normal:
            break;
        }
        return state;
    }

    LineState closeBlock(std::string_view closer, char style, LineState openState)
    {
        const std::string_view rest(reinterpret_cast<const char *>(m_text) + m_pos, m_size - m_pos);
        const std::size_t found = rest.find(closer);
        if (found == std::string_view::npos) {
            paint(m_size, style);
            return openState;
        }
        paint(m_pos + found + closer.size(), style);
        return LineState::Normal;
    }

    // The closer is searched after the opener, so "(*)" does not close itself.
    LineState openBlock(std::size_t openerLength, char style, LineState openState)
    {
        paint(m_pos + openerLength, style);
        return finishOpenBlock(openState);
    }

    LineState scanToken()
    {
        const unsigned char c = m_text[m_pos];
        if (c == '{')
            return at(m_pos + 1) == '$' ? openBlock(2, Directive, LineState::BraceDirective)
                                        : openBlock(1, Comment, LineState::BraceComment);
        if (c == '(' && at(m_pos + 1) == '*')
            return at(m_pos + 2) == '$' ? openBlock(3, Directive, LineState::ParenDirective)
                                        : openBlock(2, Comment, LineState::ParenComment);
        if (c == '/' && at(m_pos + 1) == '/') {
            paint(m_size, Comment);
            return LineState::Normal;
        }
        if (c == '\'')
            scanString();
        else if (isDigit(c))
            scanNumber();
        else if (c == '$')
            paint(skipWhile(m_pos + 1, isHexDigit), Default);
        else if (c == '#')
            scanCharacterCode();
        else if (c == '&' && isIdentifierChar(at(m_pos + 1)))
            paint(skipWhile(m_pos + 1, isIdentifierChar), Default); // &begin is an identifier, &17 octal
        else if (isIdentifierStart(c))
            scanWord();
        else
            paint(m_pos + 1, Default);
        return LineState::Normal;
    }

    std::size_t skipWhile(std::size_t pos, bool (*accept)(unsigned char)) const
    {
        while (pos < m_size && accept(m_text[pos]))
            ++pos;
        return pos;
    }

    // 'it''s' is one string; an unclosed string ends with its line.
    void scanString()
    {
        std::size_t pos = m_pos + 1;
        while (pos < m_size) {
            if (m_text[pos] == '\'') {
                if (at(pos + 1) != '\'') {
                    ++pos;
                    break;
                }
                ++pos;
            }
            ++pos;
        }
        paint(pos, String);
    }

    // 12 is a whole number; 1.5, 1e3 and 2.5E-3 are floats. 1..5 is a range, so its 1 stays whole.
    void scanNumber()
    {
        std::size_t pos = skipWhile(m_pos, isDigit);
        bool isFloat = false;
        if (at(pos) == '.' && isDigit(at(pos + 1))) {
            pos = skipWhile(pos + 1, isDigit);
            isFloat = true;
        }
        const unsigned char e = at(pos);
        if (e == 'e' || e == 'E') {
            const std::size_t digits = (at(pos + 1) == '+' || at(pos + 1) == '-') ? pos + 2 : pos + 1;
            if (isDigit(at(digits))) {
                pos = skipWhile(digits, isDigit);
                isFloat = true;
            }
        }
        paint(pos, isFloat ? Default : Number);
    }

    // #13 and #$0D are character codes, shown like other text.
    void scanCharacterCode()
    {
        std::size_t pos = m_pos + 1;
        pos = at(pos) == '$' ? skipWhile(pos + 1, isHexDigit) : skipWhile(pos, isDigit);
        paint(pos, Default);
    }

    // Reserved words are all ASCII letters, so a word with a digit, "_" or a multi-byte character (CJK text
    // is most of a Chinese note's words) is an identifier without a lookup.
    void scanWord()
    {
        std::size_t end = m_pos;
        bool lettersOnly = true;
        for (; end < m_size && isIdentifierChar(m_text[end]); ++end)
            lettersOnly = lettersOnly && isAsciiLetter(m_text[end]);
        const bool reserved =
            lettersOnly && isReservedWord(reinterpret_cast<const char *>(m_text) + m_pos, end - m_pos);
        paint(end, reserved ? Keyword : Default);
    }

    const unsigned char *m_text;
    std::size_t m_size;
    char *m_styles;
    std::size_t m_pos = 0;
};

} // namespace

bool isReservedWord(const char *word, std::size_t size)
{
    if (size == 0 || size > LongestReservedWord)
        return false;
    char lower[LongestReservedWord];
    for (std::size_t i = 0; i < size; ++i) {
        const char c = word[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const ReservedWords reservedWords;
    return reservedWords.contains(std::string_view(lower, size));
}

bool separatesTokens(unsigned char byte)
{
    return !isIdentifierChar(byte)
           && std::string_view("$#&.+-/(").find(static_cast<char>(byte)) == std::string_view::npos;
}

LineState scanLine(const char *text, std::size_t size, LineState state, char *styles)
{
    return LineScanner(text, size, styles).run(state);
}

char lineBreakStyle(LineState state)
{
    switch (state) {
    case LineState::BraceComment:
    case LineState::ParenComment:
        return Comment;
    case LineState::BraceDirective:
    case LineState::ParenDirective:
        return Directive;
    case LineState::Normal:
        break;
    }
    return Default;
}

} // namespace ui::pascal
