#include "ShownEditorTest.h"
#include "support/Bytes.h"

#include "ui/editor/PascalLexerScan.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

// Colouring a line needs every line above it coloured, and after a jump far down a large note the editor
// colours from the top while idle. The lines the jump shows must not wait for that: they are coloured at
// once from a guess, and the colouring from the top puts right what the guess got wrong.
namespace {

using testsupport::writeBytes;
using Sci = QsciScintillaBase;
namespace pascal = ui::pascal;

// Far more than one paint colours from the top (about 128 KiB) or an idle slice (some 20 ms).
constexpr std::size_t BodyBytes = std::size_t(4) * 1024 * 1024;

std::string body()
{
    std::string text;
    text.reserve(BodyBytes + 64);
    while (text.size() < BodyBytes)
        text += "begin x := 42; s := '笔记'; end;\n";
    return text;
}

struct Shown {
    std::string token; // found in the note's tail, last occurrence
    int style;
};

struct JumpCase {
    const char *name;
    std::string head; // before the body
    std::string tail; // after it: what Ctrl+End shows
    std::vector<Shown> shown;
};

void PrintTo(const JumpCase &row, std::ostream *out)
{
    *out << row.name;
}

std::string repeated(const std::string &line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

class JumpColouringTest : public ShownEditorTest {
protected:
    void openNote(const std::string &text)
    {
        m_text = text;
        const QString note = dir.filePath(QStringLiteral("note.txt"));
        writeBytes(note, testsupport::ByteOrderMark + QByteArray::fromStdString(text));
        ASSERT_TRUE(session.openNode(note, ui::NoteSession::NodeContent::Note));
        editor.setFocus();
    }

    void jumpToTheEnd()
    {
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        editor.viewport()->repaint();
    }

    long endStyled() const { return editor.SendScintilla(Sci::SCI_GETENDSTYLED); }

    void expectShown(const std::vector<Shown> &shown) const
    {
        for (const Shown &expected : shown) {
            const std::size_t at = m_text.rfind(expected.token);
            ASSERT_NE(at, std::string::npos) << expected.token;
            for (std::size_t i = 0; i < expected.token.size(); ++i)
                EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, at + i), expected.style)
                    << "'" << expected.token << "' byte " << i;
        }
    }

    std::string m_text;
};

class JumpColouringTable : public JumpColouringTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpColouringTable, ColoursTheLinesShownAtOnce)
{
    const JumpCase &row = GetParam();
    openNote(row.head + body() + row.tail);
    jumpToTheEnd();
    ASSERT_LT(endStyled(), static_cast<long>(m_text.size() - row.tail.size()))
        << "the colouring from the top got there: nothing was guessed";
    expectShown(row.shown);

    editor.viewport()->repaint(); // a caret blink's paint keeps them
    expectShown(row.shown);
}

const JumpCase jumpCases[] = {
    {"reserved_words_and_numbers",
     "",
     "procedure Last;\nbegin y := 7 end.\n",
     {{"procedure", pascal::Keyword}, {"Last", pascal::Default}, {"7", pascal::Number}, {"end", pascal::Keyword}}},
    {"comment_and_string_on_the_lines_shown",
     "",
     "{ 注释 begin 7 }\ns := 'end 8';\n(* two\nlines *) x := 9;\n",
     {{"{ 注释 begin 7 }", pascal::Comment},
      {"'end 8'", pascal::String},
      {"(* two\nlines *)", pascal::Comment},
      {"9", pascal::Number}}},
    {"directive", "", "{$R+} const a = 1;\n", {{"{$R+}", pascal::Directive}, {"const", pascal::Keyword}}},
    {"comment_opened_above_the_lines_shown",
     "",
     "{ opened above the view\n" + repeated("  still inside the comment\n", 100) + "last begin 42\n",
     {{"last begin 42", pascal::Comment}}},
    {"comment_closed_above_the_lines_shown",
     "{ opened at the top\n",
     "} closed\n" + repeated("  begin x := 1; end;\n", 100) + "last begin 42\n",
     {{"begin", pascal::Keyword}, {"42", pascal::Number}}},
};

INSTANTIATE_TEST_SUITE_P(Table, JumpColouringTable, ::testing::ValuesIn(jumpCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The guess cannot see a comment opened at the top that is still open at the end; the colouring from the top
// must still come through and put the lines shown right.
TEST_F(JumpColouringTest, TheColouringFromTheTopCorrectsAWrongGuess)
{
    openNote("{ opened at the top, never closed\n" + body() + "begin y := 7 end\n");
    jumpToTheEnd();
    ASSERT_LT(endStyled(), static_cast<long>(BodyBytes));
    expectShown({{"begin", pascal::Keyword}});

    ASSERT_TRUE(QTest::qWaitFor([&] { return endStyled() >= static_cast<long>(m_text.size()); }, 30000))
        << "styled up to " << endStyled() << " of " << m_text.size();
    expectShown({{"begin y := 7 end\n", pascal::Comment}});
}

} // namespace

namespace {

// A very long line shown by the jump is cut into twin pieces as the colouring from the top cuts it: when that
// colouring arrives it changes no style byte, so the line is neither laid out nor painted again.
TEST_F(JumpColouringTest, ALongLineShownIsCutAsTheColouringFromTheTopCutsIt)
{
    // Runs far longer than a piece the editor remembers: a word of base64 and a long string.
    std::string longLine = "begin x := '";
    while (longLine.size() < std::size_t(8) * 1024)
        longLine += "QmFzZTY0IHRleHQgb2YgYSBwYXN0ZWQgaW1hZ2U";
    longLine += "'; ";
    while (longLine.size() < std::size_t(16) * 1024)
        longLine += "aGVsbG8gd29ybGQgaW4gYSBsb25nIGxpbmU";
    longLine += " end;";
    openNote(body() + longLine + "\n");
    jumpToTheEnd();
    const std::size_t lineStart = m_text.size() - longLine.size() - 1;
    ASSERT_LT(endStyled(), static_cast<long>(lineStart)) << "the colouring from the top got there: nothing was guessed";
    std::vector<long> guessed;
    for (std::size_t i = 0; i < longLine.size(); ++i)
        guessed.push_back(editor.SendScintilla(Sci::SCI_GETSTYLEAT, lineStart + i));
    ASSERT_NE(std::count(guessed.begin(), guessed.end(), guessed[0]), static_cast<long>(guessed.size()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return endStyled() >= static_cast<long>(m_text.size()); }, 30000));
    for (std::size_t i = 0; i < longLine.size(); ++i)
        ASSERT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, lineStart + i), guessed[i]) << "byte " << i;
}

} // namespace
