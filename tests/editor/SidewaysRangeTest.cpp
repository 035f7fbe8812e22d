#include "ShownEditorTest.h"
#include "support/Bytes.h"
#include "support/Printers.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

namespace {

using testsupport::PrintTo;
using testsupport::RowName;
using testsupport::writeBytes;
using Sci = QsciScintillaBase;

QByteArray shortLines(int count)
{
    return QByteArray("short\n").repeated(count);
}

struct RangeCase {
    const char *name;
    QByteArray bytes;
    bool scrollsSideways; // a line on the first screen is wider than the editor
};

class SidewaysRangeTest : public ShownEditorTest, public ::testing::WithParamInterface<RangeCase> {
protected:
    long scrollWidth() const { return editor.SendScintilla(Sci::SCI_GETSCROLLWIDTH); }
};

// Scintilla widens the range only after painting a wider line, and shows the scroll bar 50 ms later with a
// second paint of the whole view; the note's range is right before its first paint instead, and it is the
// range that painting the note's first screen from a narrow start arrives at.
TEST_P(SidewaysRangeTest, IsTheFirstScreensWidestLineBeforeTheFirstPaint)
{
    const QString note = dir.filePath(QStringLiteral("note.txt"));
    writeBytes(note, GetParam().bytes);
    ASSERT_TRUE(session.openNode(note, ui::NoteSession::NodeContent::Note));

    const long atOpen = scrollWidth();
    EXPECT_EQ(editor.horizontalScrollBar()->maximum() > 0, GetParam().scrollsSideways);

    editor.viewport()->repaint();
    EXPECT_EQ(scrollWidth(), atOpen) << "the first paint widened the range";

    editor.SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1UL);
    editor.viewport()->repaint();
    EXPECT_EQ(scrollWidth(), atOpen) << "the range painting arrives at";
}

INSTANTIATE_TEST_SUITE_P(
    Notes, SidewaysRangeTest,
    ::testing::Values(RangeCase{"WideLine", QByteArray("wide ").repeated(300), true},
                      RangeCase{"WideChineseLine", QByteArray("中文的笔记，").repeated(60), true},
                      RangeCase{"WidestLineBelowTheFirst", "short\n" + QByteArray("wide ").repeated(300) + "\nshort",
                                true},
                      // Reserved words are drawn bold, so wider than the same letters in plain text.
                      RangeCase{"ReservedWords", QByteArray("begin ").repeated(120), true},
                      RangeCase{"ReservedWordsInsideTheView", QByteArray("begin ").repeated(8), false},
                      RangeCase{"NarrowNote", shortLines(3), false},
                      RangeCase{"WideLineBelowTheScreen", shortLines(200) + QByteArray("wide ").repeated(300), false},
                      RangeCase{"EmptyNote", QByteArray(), false}),
    RowName());

class SidewaysRangeAfterJump : public ShownEditorTest {
protected:
    long scrollWidth() const { return editor.SendScintilla(Sci::SCI_GETSCROLLWIDTH); }
};

// The lines Ctrl+End shows are measured before their first paint too, in the fonts they are painted in (the
// bold of reserved words), also when colouring from the top has not got there: otherwise the scroll bar came
// with a second paint of the whole view. A note far longer than one paint colours, its widest lines at the end.
TEST_F(SidewaysRangeAfterJump, IsTheWidestLineShownBeforeThePaint)
{
    const QString note = dir.filePath(QStringLiteral("note.txt"));
    writeBytes(note, shortLines(200'000) + QByteArray("begin ").repeated(120) + "\nend");
    ASSERT_TRUE(session.openNode(note, ui::NoteSession::NodeContent::Note));
    editor.viewport()->repaint();
    ASSERT_EQ(editor.horizontalScrollBar()->maximum(), 0) << "the first screen is narrow";

    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    const long beforePaint = scrollWidth();
    EXPECT_GT(editor.horizontalScrollBar()->maximum(), 0);

    editor.viewport()->repaint();
    EXPECT_EQ(scrollWidth(), beforePaint) << "the paint widened the range";
    ASSERT_LT(editor.SendScintilla(Sci::SCI_GETENDSTYLED), static_cast<long>(editor.textLength()) / 2)
        << "the colouring from the top got there";

    editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    const long wideLine = editor.SendScintilla(Sci::SCI_GETLINECOUNT) - 2;
    const auto xAt = [&](long position) { return editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position); };
    EXPECT_EQ(beforePaint, xAt(editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, wideLine))
                               - xAt(editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, wideLine)))
        << "not the width of the line as painted";
}

} // namespace
