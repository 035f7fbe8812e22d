#include "ShownEditorTest.h"
#include "support/Bytes.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

// Once the caret has moved, the editor moves its buffers' gaps to it while idle (one byte inserted and deleted
// again), so the first key there does not pay for the move. The move must leave no trace: these tests check
// that the gaps arrive and that the text, the colours, the caret, the undo history, the save point, the note
// on disk and everyone listening to the editor see nothing of it.
namespace {

using testsupport::sameBytes;
using testsupport::writeBytes;
using Sci = QsciScintillaBase;

// Pascal with comments across lines, CJK text and line breaks of the note's own form (CR LF), so colours carry
// state from line to line and a byte inserted in the wrong place would split a character.
QByteArray pascalNote(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 48);
    for (int line = 0; line < lines; ++line) {
        if (line % 7 == 0)
            text += "{ 注释开始\r\n";
        else if (line % 7 == 3)
            text += "  注释结束 }\r\n";
        else
            text += "begin x := 12; s := '笔记'; end;\r\n";
    }
    return text;
}

// Lines enough for several idle slices of the move, and few enough for a quick test.
constexpr int ManySliceLines = 600'000; // about 22 MiB
constexpr int OneSliceLines = 40'000;   // about 1.4 MiB

struct RecordedReports : ui::AccessibilityReports {
    bool listening() const override { return true; }
    void report(QAccessibleEvent &event) override { types.push_back(event.type()); }
    std::vector<QAccessible::Event> types;
};

class NoteEditorGapTest : public ShownEditorTest {
public:
    std::optional<QPoint> heldPoint; // where a row holds a mouse button down
protected:
    void openNote(int lines)
    {
        const QString note = dir.filePath(QStringLiteral("note.txt"));
        writeBytes(note, testsupport::ByteOrderMark + pascalNote(lines));
        ASSERT_TRUE(session.openNode(note, ui::NoteSession::NodeContent::Note));
        editor.setFocus();
    }

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const
    {
        return editor.SendScintilla(message, wParam, lParam);
    }
    long length() const { return static_cast<long>(editor.textLength()); }
    long caret() const { return send(Sci::SCI_GETCURRENTPOS); }
    long anchor() const { return send(Sci::SCI_GETANCHOR); }
    long gap() const { return send(Sci::SCI_GETGAPPOSITION); }
    long lineStart(long position) const
    {
        return send(Sci::SCI_POSITIONFROMLINE, send(Sci::SCI_LINEFROMPOSITION, position));
    }

    // Types a key at position, the view following as it does for a user, and lets the write end.
    void typeAt(long position)
    {
        send(Sci::SCI_GOTOPOS, position);
        QTest::keyClick(&editor, Qt::Key_A);
        settle();
    }

    // Puts the caret at position without scrolling, so the colouring has nothing new to do meanwhile.
    void putCaret(long position) { send(Sci::SCI_SETEMPTYSELECTION, position); }

    bool gapReachesCaret()
    {
        return QTest::qWaitFor([this] { return gap() == caret(); }, 10000);
    }

    // Turns of the event loop enough for any move the editor would start.
    void idleTurns()
    {
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents();
    }

    // Read run by run, where the text lies, so reading moves no gap.
    QByteArray textBytes() const
    {
        QByteArray bytes;
        for (std::size_t at = 0; at < editor.textLength();) {
            const std::string_view run = editor.textRunAt(at, editor.textLength() - at);
            bytes.append(run.data(), static_cast<qsizetype>(run.size()));
            at += run.size();
        }
        return bytes;
    }

    // The colour of every byte coloured so far.
    QByteArray colours() const
    {
        const long styled = send(Sci::SCI_GETENDSTYLED);
        QByteArray cells(2 * styled + 2, '\0');
        // Scintilla's Sci_TextRange, which QScintilla does not install: two longs, then the buffer.
        struct {
            long first;
            long last;
            char *cells;
        } range{0, styled, cells.data()};
        send(Sci::SCI_GETSTYLEDTEXT, 0, reinterpret_cast<long>(&range));
        QByteArray styles;
        for (long at = 0; at < styled; ++at)
            styles.append(cells.at(static_cast<qsizetype>(at) * 2 + 1));
        return styles;
    }
};

struct GapCase {
    const char *name;
    int lines;
    double lastEditAt; // where the last edit was, as a share of the note's length
    double caretTo;    // where the caret goes then
};

void PrintTo(const GapCase &row, std::ostream *out)
{
    *out << row.name;
}

class GapFollowsCaret : public NoteEditorGapTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GapFollowsCaret, WhileIdleAndLeavesNoTrace)
{
    openNote(GetParam().lines);
    const long edited = lineStart(static_cast<long>(static_cast<double>(length()) * GetParam().lastEditAt));
    typeAt(edited);
    editor.undo(); // a step to redo as well as one to undo
    session.autosave();
    settle();
    const QByteArray before = textBytes();
    const QByteArray coloursBefore = colours();
    const long styledBefore = send(Sci::SCI_GETENDSTYLED);
    const QFileInfo noteBefore(session.currentPath());
    RecordedReports reports;
    editor.setAccessibilityReports(&reports);
    QSignalSpy textChanged(&editor, &QsciScintilla::textChanged);
    QSignalSpy changes(&editor, &ui::NoteEditor::textChangesFrom);

    const long target =
        std::min(length(), lineStart(static_cast<long>(static_cast<double>(length()) * GetParam().caretTo)) + 3);
    putCaret(target);
    ASSERT_TRUE(gapReachesCaret()) << "gap " << gap() << ", caret " << target;
    idleTurns();
    session.autosave();

    EXPECT_EQ(caret(), target);
    EXPECT_EQ(anchor(), target);
    EXPECT_TRUE(sameBytes(before, textBytes()));
    // Colouring goes on while idle; what was coloured before keeps its colours.
    EXPECT_GE(send(Sci::SCI_GETENDSTYLED), styledBefore);
    EXPECT_TRUE(sameBytes(coloursBefore, colours().left(styledBefore)));
    EXPECT_EQ(textChanged.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    for (const QAccessible::Event type : reports.types)
        EXPECT_EQ(type, QAccessible::TextCaretMoved) << "a text change was reported";
    EXPECT_FALSE(editor.changedSinceSaved());
    EXPECT_FALSE(session.isWriting());
    EXPECT_EQ(QFileInfo(session.currentPath()).lastModified(), noteBefore.lastModified());
    editor.setAccessibilityReports(nullptr);

    // The history still fits the text: redo brings the key back where it was typed, undo takes it away.
    ASSERT_TRUE(editor.isRedoAvailable());
    editor.redo();
    QByteArray withKey = before;
    withKey.insert(edited, 'a');
    EXPECT_TRUE(sameBytes(withKey, textBytes()));
    editor.undo();
    EXPECT_TRUE(sameBytes(before, textBytes()));
}

const GapCase gapCases[] = {
    {"back_to_the_start", ManySliceLines, 1.0, 0.0},
    {"forward_to_the_end", ManySliceLines, 0.0, 1.0},
    {"into_the_middle", ManySliceLines, 0.0, 0.5},
    {"a_hop_back_within_one_slice", OneSliceLines, 0.7, 0.3},
};

INSTANTIATE_TEST_SUITE_P(Table, GapFollowsCaret, ::testing::ValuesIn(gapCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A move inserts at the caret, which would collapse a selection, fill virtual space or cut short a press that
// is becoming a selection: there the gaps stay where they are.
struct StayCase {
    const char *name;
    void (*arrange)(NoteEditorGapTest &test, QsciScintilla &editor, long position);
};

void PrintTo(const StayCase &row, std::ostream *out)
{
    *out << row.name;
}

class GapStays : public NoteEditorGapTest, public ::testing::WithParamInterface<StayCase> {};

TEST_P(GapStays, WhereAMoveWouldShow)
{
    openNote(OneSliceLines);
    typeAt(length());
    const long gapBefore = gap();
    GetParam().arrange(*this, editor, lineStart(length() / 2));
    const long caretBefore = caret();
    const long anchorBefore = anchor();
    const long virtualBefore = send(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0);
    idleTurns();

    EXPECT_EQ(gap(), gapBefore);
    EXPECT_EQ(caret(), caretBefore);
    EXPECT_EQ(anchor(), anchorBefore);
    EXPECT_EQ(send(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0), virtualBefore);
    if (heldPoint) { // a click: once released, the gaps follow the caret it put
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, *heldPoint);
        EXPECT_TRUE(gapReachesCaret()) << "gap " << gap() << ", caret " << caret();
    }
}

const StayCase stayCases[] = {
    {"mouse_button_held",
     [](NoteEditorGapTest &test, QsciScintilla &editor, long position) {
         editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, position));
         editor.viewport()->repaint();
         const QPoint point(static_cast<int>(editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position)),
                            static_cast<int>(editor.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
         QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, point);
         test.heldPoint = point;
     }},
    {"selection",
     [](NoteEditorGapTest &, QsciScintilla &editor, long position) {
         editor.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(position), position + 5);
     }},
    {"caret_in_virtual_space",
     [](NoteEditorGapTest &, QsciScintilla &editor, long position) {
         const long lineEnd = editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION,
                                                   editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, position));
         editor.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(lineEnd));
         editor.SendScintilla(Sci::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, 4L);
         editor.SendScintilla(Sci::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, 4L);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, GapStays, ::testing::ValuesIn(stayCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
