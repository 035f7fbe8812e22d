#include "ui/editor/PascalLexer.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/PascalLexerScan.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ui::NoteEditor;
using Sci = QsciScintillaBase;
namespace pascal = ui::pascal;

struct Expect {
    std::string token;
    int style;
    int occurrence = 0; // which occurrence of token in the text, from 0
};

struct LexCase {
    std::string name;
    std::string text; // LF breaks
    std::vector<Expect> expects;
};

using testsupport::PrintTo;

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

class LexerFixture : public ::testing::Test {
protected:
    void styleWhole(const std::string &text)
    {
        editor.SendScintilla(Sci::SCI_CLEARALL);
        editor.SendScintilla(Sci::SCI_ADDTEXT, text.size(), text.c_str());
        editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    }

    int styleAt(std::size_t pos) const { return static_cast<int>(editor.SendScintilla(Sci::SCI_GETSTYLEAT, pos)); }

    // Every byte of the token must carry the expected style.
    void expectStyles(const std::string &text, const std::vector<Expect> &expects)
    {
        for (const Expect &expect : expects) {
            std::size_t pos = text.find(expect.token);
            for (int skip = 0; skip < expect.occurrence && pos != std::string::npos; ++skip)
                pos = text.find(expect.token, pos + 1);
            ASSERT_NE(pos, std::string::npos) << expect.token;
            for (std::size_t i = 0; i < expect.token.size(); ++i)
                EXPECT_EQ(styleAt(pos + i), expect.style) << "token '" << expect.token << "' byte " << i;
        }
    }

    NoteEditor editor;
};

class PascalLexerTest : public LexerFixture, public ::testing::WithParamInterface<LexCase> {};

TEST_P(PascalLexerTest, StylesTokens)
{
    styleWhole(GetParam().text);
    expectStyles(GetParam().text, GetParam().expects);
}

// The same text with CR LF or CR breaks (as a paste could leave) must colour the same way.
TEST_P(PascalLexerTest, StylesTokensWithCrLfAndCrBreaks)
{
    for (const char *breakForm : {"\r\n", "\r"}) {
        SCOPED_TRACE(std::string_view(breakForm) == "\r" ? "CR" : "CR LF");
        const std::string text = replaceAll(GetParam().text, "\n", breakForm);
        styleWhole(text);
        expectStyles(text, GetParam().expects);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pascal, PascalLexerTest,
    ::testing::Values(
        LexCase{"KeywordCaseVariants",
                "begin BEGIN BeGiN End xor",
                {{"begin", pascal::Keyword},
                 {"BEGIN", pascal::Keyword},
                 {"BeGiN", pascal::Keyword},
                 {"End", pascal::Keyword},
                 {"xor", pascal::Keyword}}},
        LexCase{"IdentifiersAreDefault",
                "beginx _end Writeln &begin 中begin",
                {{"beginx", pascal::Default},
                 {"_end", pascal::Default},
                 {"Writeln", pascal::Default},
                 {"&begin", pascal::Default},
                 {"中begin", pascal::Default}}},
        LexCase{"WordsGluedToDigitsOrCjkAreIdentifiers",
                "end1 begin中 do2x 中end",
                {{"end1", pascal::Default},
                 {"begin中", pascal::Default},
                 {"do2x", pascal::Default},
                 {"中end", pascal::Default}}},
        LexCase{"ShortWordsAndKeywordsBetweenPunctuation",
                "a do x if;(begin)end.i",
                {{"a", pascal::Default},
                 {"do", pascal::Keyword},
                 {"if", pascal::Keyword},
                 {";", pascal::Default},
                 {"begin", pascal::Keyword},
                 {")", pascal::Default},
                 {"end", pascal::Keyword},
                 {"i", pascal::Default, 2}}},
        LexCase{"LongRunsOfOneStyleBetweenTokens",
                "begin" + std::string(300, ' ') + "end 12 {" + std::string(300, 'c') + "} x := 7",
                {{"begin", pascal::Keyword},
                 {"end", pascal::Keyword},
                 {"12", pascal::Number},
                 {"{c", pascal::Comment},
                 {"c}", pascal::Comment},
                 {"x", pascal::Default},
                 {"7", pascal::Number}}},
        LexCase{"BraceCommentSpansLines",
                "a { one\ntwo begin\nthree } b",
                {{"a", pascal::Default},
                 {"{ one", pascal::Comment},
                 {"two begin", pascal::Comment},
                 {"three }", pascal::Comment},
                 {"b", pascal::Default, 1}}},
        LexCase{"ParenStarCommentSpansLines",
                "(* x\ny *) 12",
                {{"(* x", pascal::Comment}, {"y *)", pascal::Comment}, {"12", pascal::Number}}},
        LexCase{"ParenStarDoesNotCloseItself",
                "(*) begin *) end",
                {{"(*) begin *)", pascal::Comment}, {"end", pascal::Keyword}}},
        LexCase{"LineCommentEndsWithLine",
                "x // begin 12 {\nend",
                {{"x", pascal::Default}, {"// begin 12 {", pascal::Comment}, {"end", pascal::Keyword}}},
        LexCase{"WholeNumbersOnly",
                "12 1.5 1e3 2.5E-3 7E+2 $FF #13 #$0D",
                {{"12", pascal::Number},
                 {"1.5", pascal::Default},
                 {"1e3", pascal::Default},
                 {"2.5E-3", pascal::Default},
                 {"7E+2", pascal::Default},
                 {"$FF", pascal::Default},
                 {"#13", pascal::Default},
                 {"#$0D", pascal::Default}}},
        LexCase{"RangeKeepsWholeNumbers",
                "1..5 x3",
                {{"1", pascal::Number}, {"..", pascal::Default}, {"5", pascal::Number}, {"x3", pascal::Default}}},
        LexCase{"StringsWithDoubledQuotes",
                "s := 'it''s begin'; tail",
                {{"'it''s begin'", pascal::String}, {";", pascal::Default}, {"tail", pascal::Default}}},
        LexCase{"UnclosedStringEndsWithLine", "'abc\nbegin", {{"'abc", pascal::String}, {"begin", pascal::Keyword}}},
        LexCase{"Directives",
                "{$R+} (*$I x*) {x} begin",
                {{"{$R+}", pascal::Directive},
                 {"(*$I x*)", pascal::Directive},
                 {"{x}", pascal::Comment},
                 {"begin", pascal::Keyword}}},
        LexCase{"DirectiveSpansLines",
                "{$IFDEF\nX} 12",
                {{"{$IFDEF", pascal::Directive}, {"X}", pascal::Directive}, {"12", pascal::Number}}}),
    testsupport::RowName());

using PascalLexerRestyleTest = LexerFixture;

// Styling restarts at an edited line from the state the line before it ended in, not from the top.
TEST_F(PascalLexerRestyleTest, EditOpeningCommentColoursFollowingLines)
{
    styleWhole("x := 1;\ny := 2;\nz := 3;\n");
    ASSERT_EQ(styleAt(13), pascal::Number); // the 2

    editor.SendScintilla(Sci::SCI_INSERTTEXT, 8UL, "{ ");
    const long line1 = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
    editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<long>(line1), -1L);

    EXPECT_EQ(styleAt(0), pascal::Default);
    EXPECT_EQ(styleAt(8), pascal::Comment);
    const long line2 = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL);
    EXPECT_EQ(styleAt(static_cast<std::size_t>(line2)), pascal::Comment) << "the comment continues on line 3";
}

TEST_F(PascalLexerRestyleTest, RestyleFromMiddleUsesStateOfLineAbove)
{
    styleWhole("(* open\nstill\nclosed *) 42\n");
    const long line1 = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
    editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<long>(line1), -1L);

    EXPECT_EQ(styleAt(static_cast<std::size_t>(line1)), pascal::Comment);
    const std::string text = "(* open\nstill\nclosed *) 42\n";
    EXPECT_EQ(styleAt(text.find("42")), pascal::Number);
}

} // namespace

namespace {

// Colouring a line needs the lines above it. A jump to the end of a large note paints at once with only a
// slice coloured; the rest is coloured while the program is idle, and ends as colouring from the top would.
// A very long line is coloured in pieces of twin styles; each byte's style must still be the scanner's, drawn
// as that style is.
TEST_F(PascalLexerRestyleTest, ALongLineKeepsTheScannersStylesInTwins)
{
    constexpr auto Twins = ui::PascalLexer::Twins;
    std::string line;
    while (line.size() <= 4 * ui::cacheable::LongLine)
        line += "begin x := 42; { a comment of more than thirty bytes } 'a string of more than thirty' "
                "plain words that run on for a while; ";
    styleWhole(line + "\nend 7");
    std::vector<char> expected(line.size());
    pascal::scanLine(line.data(), line.size(), pascal::LineState::Normal, expected.data());
    std::size_t twinBytes = 0;
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
        const int style = styleAt(pos);
        ASSERT_EQ(Twins.baseOf(style), expected[pos]) << "byte " << pos;
        twinBytes += style >= Twins.baseCount ? 1 : 0;
    }
    EXPECT_GT(twinBytes, line.size() / 8);
    EXPECT_EQ(styleAt(line.size() + 1), pascal::Keyword) << "a short line keeps its plain styles";
    EXPECT_EQ(styleAt(line.size() + 5), pascal::Number);
}

struct LengthCase {
    std::string name;
    std::size_t size;
    bool cut;
};

class LongLineLengthTest : public LexerFixture, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LongLineLengthTest, OnlyLongLinesAreCut)
{
    std::string line;
    while (line.size() < GetParam().size)
        line += "plain words that run on for more than thirty bytes ";
    line.resize(GetParam().size);
    styleWhole(line + "\nplain words that run on for more than thirty bytes");
    bool twins = false;
    for (std::size_t pos = 0; pos < line.size() && !twins; ++pos)
        twins = styleAt(pos) >= ui::PascalLexer::Twins.baseCount;
    EXPECT_EQ(twins, GetParam().cut);
    EXPECT_EQ(styleAt(line.size() + 20), pascal::Default) << "the short line after it";
}

INSTANTIATE_TEST_SUITE_P(LongLines, LongLineLengthTest,
                         ::testing::Values(LengthCase{"short", 200, false},
                                           LengthCase{"at the limit", ui::cacheable::LongLine, false},
                                           LengthCase{"one byte past the limit", ui::cacheable::LongLine + 1, true}),
                         testsupport::RowName());

// The scanner's styles for a whole text of LF lines, each line from the state the one before ended in.
std::vector<char> scannedStyles(const std::string &text)
{
    std::vector<char> styles(text.size());
    auto state = pascal::LineState::Normal;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        state = pascal::scanLine(text.data() + start, end - start, state, styles.data() + start);
        if (end < text.size())
            styles[end] = pascal::lineBreakStyle(state);
        start = end + 1;
    }
    return styles;
}

struct LongLineEdit {
    std::string name;
    std::string before; // the edit goes just before the first occurrence of this past the share `from`
    std::string inserted;
    double from = 0.5; // of the text
};

class LongLineEditTest : public LexerFixture, public ::testing::WithParamInterface<LongLineEdit> {};

// An edit far into a long line is coloured from a place just before it, not from the line's start: the
// colours must come out as a colouring of the whole text from its start gives them.
TEST_P(LongLineEditTest, ColoursAsAColouringFromTheStart)
{
    const LongLineEdit &row = GetParam();
    // Line 1 leaves a comment open, so the long line 2 starts inside it.
    std::string text = "{ open\n} ";
    while (text.size() <= 3 * ui::cacheable::LongLine)
        text += "begin x := 42; $1A { a comment } 'str' plain words 中文 that run on for more than thirty bytes; "
                "y := 2.5; z := 1e+3 + #13 + &en; QmFzZTY0+dGV4dA/b2Y=; w := 3E-2; f(x); ";
    text += "\nend 7 { x } 'y'";
    styleWhole(text);
    const std::size_t at = text.find(row.before, static_cast<std::size_t>(static_cast<double>(text.size()) * row.from));
    ASSERT_NE(at, std::string::npos);
    editor.SendScintilla(Sci::SCI_INSERTTEXT, at, row.inserted.c_str());
    text.insert(at, row.inserted);
    editor.SendScintilla(Sci::SCI_COLOURISE, at, -1L); // colours what the edit left out of date, as a paint does
    const std::vector<char> expected = scannedStyles(text);
    for (std::size_t pos = 0; pos < text.size(); ++pos)
        ASSERT_EQ(ui::PascalLexer::Twins.baseOf(styleAt(pos)), expected[pos])
            << "byte " << pos << " in '" << text.substr(pos - std::min<std::size_t>(pos, 10), 20) << "'";
    // And the line is still cut into pieces short enough for the editor to keep, up to its end.
    const std::size_t longLineEnd = text.find("\nend 7");
    std::size_t run = 1;
    for (std::size_t pos = text.find('\n') + 2; pos < longLineEnd; ++pos) {
        run = styleAt(pos) == styleAt(pos - 1) ? run + 1 : 1;
        ASSERT_LE(run, ui::cacheable::LongestKeptPiece) << "run ending at byte " << pos;
    }
}

INSTANTIATE_TEST_SUITE_P(LongLines, LongLineEditTest,
                         ::testing::Values(LongLineEdit{"a comment opened", "x :=", "{ "},
                                           LongLineEdit{"a comment closed early", "comment }", "} "},
                                           LongLineEdit{"a string opened", "plain", "'"},
                                           LongLineEdit{"a digit after a hexadecimal sign", "1A {", "2"},
                                           LongLineEdit{"a letter glued to a reserved word", " x :=", "x"},
                                           LongLineEdit{"a space splitting a reserved word", "gin x", " "},
                                           LongLineEdit{"a directive opened", "begin", "{$"},
                                           LongLineEdit{"a digit after a float's point", "5; z", "7"},
                                           LongLineEdit{"a digit after the sign of an exponent", "3 + #", "4"},
                                           LongLineEdit{"a digit in a character code", "13 + &", "2"},
                                           LongLineEdit{"a letter after an ampersand", "; QmFz", "d"},
                                           LongLineEdit{"a digit after the minus of an exponent", "2; f(", "1"},
                                           LongLineEdit{"a slash making a line comment", "b2Y=", "/"},
                                           LongLineEdit{"a star after a parenthesis", "x);", "*"},
                                           LongLineEdit{"a letter in base64", "dGV4", "Q"},
                                           LongLineEdit{"a comment opened in base64", "QmFz", "(*"},
                                           LongLineEdit{"a kilobyte before the end of the line", "plain", "x", 0.93},
                                           LongLineEdit{"at the end of the line", "\nend 7", " begin"}),
                         testsupport::RowName());

using StyleQuery = std::pair<const char *, unsigned int>;

// The twins only cut a long line into pieces the editor can keep: each must draw exactly as its original.
TEST(PascalLexerTwins, EveryTwinStyleDrawsAsItsOriginal)
{
    constexpr auto Twins = ui::PascalLexer::Twins;
    const std::vector<StyleQuery> queries{{"fore", Sci::SCI_STYLEGETFORE},
                                          {"back", Sci::SCI_STYLEGETBACK},
                                          {"bold", Sci::SCI_STYLEGETBOLD},
                                          {"weight", Sci::SCI_STYLEGETWEIGHT},
                                          {"italic", Sci::SCI_STYLEGETITALIC},
                                          {"underline", Sci::SCI_STYLEGETUNDERLINE},
                                          {"size", Sci::SCI_STYLEGETSIZEFRACTIONAL},
                                          {"eol filled", Sci::SCI_STYLEGETEOLFILLED},
                                          {"case", Sci::SCI_STYLEGETCASE},
                                          {"visible", Sci::SCI_STYLEGETVISIBLE},
                                          {"character set", Sci::SCI_STYLEGETCHARACTERSET},
                                          {"hotspot", Sci::SCI_STYLEGETHOTSPOT},
                                          {"changeable", Sci::SCI_STYLEGETCHANGEABLE}};
    NoteEditor editor;
    const auto fontOf = [&editor](int style) {
        char name[256] = {};
        editor.SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(style), static_cast<void *>(name));
        return std::string(name);
    };
    for (int twin = Twins.baseCount; twin < Twins.styleCount(); ++twin) {
        const int base = Twins.baseOf(twin);
        ASSERT_NE(base, twin);
        EXPECT_EQ(fontOf(twin), fontOf(base)) << "style " << twin;
        for (const auto &[what, query] : queries)
            EXPECT_EQ(editor.SendScintilla(query, static_cast<unsigned long>(twin)),
                      editor.SendScintilla(query, static_cast<unsigned long>(base)))
                << what << " of style " << twin << " and " << base;
    }
}

struct Painted {
    QImage textArea;
    int styleInComment; // the style of a byte in the comment shown
};

// The editor's text area showing text from its start, painted.
Painted paintedStart(const std::string &text)
{
    NoteEditor editor;
    editor.resize(1200, 120);
    editor.show();
    editor.SendScintilla(Sci::SCI_ADDTEXT, text.size(), text.data());
    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    editor.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    const auto style = static_cast<int>(editor.SendScintilla(Sci::SCI_GETSTYLEAT, text.find("thirty bytes }")));
    return {editor.viewport()->grab().toImage(), style};
}

std::string firstDifference(const QImage &one, const QImage &other)
{
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "none";
}

// Pixel for pixel, the start of a long line cut into twin pieces looks like the same text on a line too short
// to be cut: same colours, weights, slants and character positions.
TEST(PascalLexerTwins, ALongLineLooksLikeItsTextUncut)
{
    const std::string start =
        "begin 中文笔记的文字，在一行很长的文字里 x := 42; { a comment of more than thirty bytes } "
        "'a string, more than thirty bytes' plain words {$R+} (* another comment *) end; ";
    std::string longLine = start;
    while (longLine.size() <= 4 * ui::cacheable::LongLine)
        longLine += start;
    const Painted uncut = paintedStart(start + "\n");
    const Painted cut = paintedStart(longLine + "\n");
    ASSERT_EQ(uncut.styleInComment, pascal::Comment);
    ASSERT_NE(cut.styleInComment, pascal::Comment) << "the comment shown is not cut";
    ASSERT_EQ(cut.textArea.size(), uncut.textArea.size());
    EXPECT_TRUE(cut.textArea == uncut.textArea)
        << "first difference at " << firstDifference(cut.textArea, uncut.textArea);
}

TEST(PascalLexerIdle, AJumpToTheEndOfALargeNoteColoursTheRestWhileIdle)
{
    NoteEditor editor;
    editor.resize(600, 400);
    editor.show();
    std::string text = "{ a comment that never closes\n";
    while (text.size() < std::size_t(4) * 1024 * 1024)
        text += "begin x := 42; 'text' end;\n";
    text += "last 42";
    editor.SendScintilla(Sci::SCI_ADDTEXT, text.size(), text.c_str());

    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    editor.viewport()->repaint();
    const auto endStyled = [&] { return editor.SendScintilla(Sci::SCI_GETENDSTYLED); };
    EXPECT_LT(endStyled(), static_cast<long>(text.size())) << "the jump waited for the whole note";

    ASSERT_TRUE(QTest::qWaitFor([&] { return endStyled() >= static_cast<long>(text.size()); }, 30000));
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, text.size() - 1), pascal::Comment);
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, text.find("42")), pascal::Comment);
}

} // namespace

namespace {

// A note loaded without style bytes (the largest ones) has nothing to colour, yet the editor must count it as
// coloured: otherwise its idle colouring asks again and again and keeps a core busy for as long as it is shown.
TEST(PascalLexerIdle, ANoteWithoutStyleBytesCountsAsColouredAfterAJump)
{
    NoteEditor editor;
    editor.resize(600, 400);
    editor.show();
    editor.adoptDocument(reinterpret_cast<void *>(
        editor.SendScintilla(Sci::SCI_CREATEDOCUMENT, 0UL, static_cast<long>(Sci::SC_DOCUMENTOPTION_STYLES_NONE))));
    std::string text;
    while (text.size() < std::size_t(1024) * 1024)
        text += "begin x := 42; end;\n";
    editor.SendScintilla(Sci::SCI_ADDTEXT, text.size(), text.c_str());

    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    editor.viewport()->repaint();

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return editor.SendScintilla(Sci::SCI_GETENDSTYLED) >= static_cast<long>(text.size()); }, 5000))
        << "styled up to " << editor.SendScintilla(Sci::SCI_GETENDSTYLED) << " of " << text.size();
}

} // namespace

namespace {

// A paint colours only a slice of what it asks for; the editor must still colour the rest, also when it
// believed the paint could colour everything up to the lines shown (a jump a few hundred kilobytes down).
TEST(PascalLexerIdle, AShortJumpIsColouredUpToTheLinesShown)
{
    NoteEditor editor;
    editor.resize(600, 400);
    editor.show();
    std::string text = "{ a comment that never closes\n";
    while (text.size() < std::size_t(400) * 1024)
        text += "begin x := 42; end;\n";
    const std::size_t lastLine = text.size();
    text += "last 42\n";
    editor.SendScintilla(Sci::SCI_ADDTEXT, text.size(), text.c_str());

    editor.SendScintilla(Sci::SCI_GOTOPOS, lastLine);
    editor.viewport()->repaint();
    ASSERT_LT(editor.SendScintilla(Sci::SCI_GETENDSTYLED), static_cast<long>(lastLine)) << "one paint coloured it all";

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return editor.SendScintilla(Sci::SCI_GETSTYLEAT, lastLine + 5) == pascal::Comment; }, 5000))
        << "styled up to " << editor.SendScintilla(Sci::SCI_GETENDSTYLED) << " of " << text.size();
}

} // namespace
