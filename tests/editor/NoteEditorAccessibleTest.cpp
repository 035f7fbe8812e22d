#include "ui/editor/NoteEditor.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include <vector>

// A screen reader reads the editor through its accessible text interface and follows it through the events
// the editor sends. Offsets are UTF-16 units, so CJK text and characters beyond the BMP (two units each) show
// whether byte positions are converted right.
namespace {

using ui::NoteEditor;

struct SeenEvent {
    QAccessible::Event type;
    int offset;
    QString text;
};

// A screen reader that is listening: the offscreen platform has no accessibility bus of its own.
class RecordedReports : public ui::AccessibilityReports {
public:
    bool listening() const override { return true; }
    void report(QAccessibleEvent &event) override
    {
        switch (event.type()) {
        case QAccessible::TextInserted: {
            auto &inserted = static_cast<QAccessibleTextInsertEvent &>(event);
            seen.push_back({event.type(), inserted.changePosition(), inserted.textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            auto &removed = static_cast<QAccessibleTextRemoveEvent &>(event);
            seen.push_back({event.type(), removed.changePosition(), removed.textRemoved()});
            break;
        }
        case QAccessible::TextCaretMoved:
            seen.push_back({event.type(), static_cast<QAccessibleTextCursorEvent &>(event).cursorPosition(), {}});
            break;
        default:
            break;
        }
    }

    std::vector<SeenEvent> seen;
};

class NoteEditorAccessibleTest : public ::testing::Test {
protected:
    NoteEditorAccessibleTest()
    {
        editor.resize(640, 480);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor))
            ADD_FAILURE() << "editor not exposed";
        editor.activateWindow();
        editor.setFocus();
    }

    QAccessibleTextInterface *text()
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor);
        return accessible ? accessible->textInterface() : nullptr;
    }

    // The editor tells what changed when it next paints, as the event loop would have it paint after a key.
    void settle()
    {
        editor.viewport()->repaint();
        QCoreApplication::processEvents();
    }

    void recordEvents()
    {
        m_reports.seen.clear();
        editor.setAccessibilityReports(&m_reports);
    }

    RecordedReports m_reports;
    NoteEditor editor;
    std::vector<SeenEvent> &m_seen = m_reports.seen;
};

const QString Sample = QStringLiteral("ab\n学习😀x\nend");

TEST_F(NoteEditorAccessibleTest, ReadsTheTextInUtf16Offsets)
{
    editor.setText(Sample);
    QAccessibleTextInterface *iface = text();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->characterCount(), Sample.size());
    EXPECT_EQ(iface->text(0, iface->characterCount()), Sample);
    EXPECT_EQ(iface->text(3, 7), QStringLiteral("学习😀"));
    int start = 0;
    int end = 0;
    EXPECT_EQ(iface->textAtOffset(5, QAccessible::LineBoundary, &start, &end), QStringLiteral("学习😀x\n"));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(iface->textAfterOffset(5, QAccessible::LineBoundary, &start, &end), QStringLiteral("end"));
    EXPECT_EQ(iface->textBeforeOffset(5, QAccessible::LineBoundary, &start, &end), QStringLiteral("ab\n"));
    EXPECT_EQ(iface->textAtOffset(5, QAccessible::CharBoundary, &start, &end), QStringLiteral("😀"));
    EXPECT_EQ(end - start, 2);
}

TEST_F(NoteEditorAccessibleTest, CaretAndSelectionSpeakOffsets)
{
    editor.setText(Sample);
    QAccessibleTextInterface *iface = text();
    ASSERT_NE(iface, nullptr);
    iface->setCursorPosition(7); // after the emoji
    EXPECT_EQ(iface->cursorPosition(), 7);
    int line = 0;
    int index = 0;
    editor.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(editor.selectedText(), QString());

    iface->setSelection(0, 3, 5);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("学习"));
    int start = 0;
    int end = 0;
    ASSERT_EQ(iface->selectionCount(), 1);
    iface->selection(0, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 5);
    iface->removeSelection(0);
    EXPECT_EQ(iface->selectionCount(), 0);
}

TEST_F(NoteEditorAccessibleTest, TypingAndDeletingAreReportedWhereTheyHappen)
{
    editor.setText(Sample);
    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    settle();
    recordEvents();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    settle();

    const auto end = int(Sample.size());
    std::vector<SeenEvent> changes;
    for (const SeenEvent &seen : m_seen) {
        if (seen.type != QAccessible::TextCaretMoved)
            changes.push_back(seen);
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].type, QAccessible::TextInserted);
    EXPECT_EQ(changes[0].offset, end);
    EXPECT_EQ(changes[0].text, QStringLiteral("a"));
    EXPECT_EQ(changes[1].type, QAccessible::TextRemoved);
    EXPECT_EQ(changes[1].offset, end);
    EXPECT_EQ(changes[1].text, QStringLiteral("a"));
    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.back().type, QAccessible::TextCaretMoved);
    EXPECT_EQ(m_seen.back().offset, end);
}

TEST_F(NoteEditorAccessibleTest, TypingOverASelectionReportsTheRemovalThenTheInsertion)
{
    editor.setText(Sample);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 3UL, 9L); // 学习 in bytes
    settle();
    recordEvents();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier);
    settle();

    ASSERT_GE(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].type, QAccessible::TextRemoved);
    EXPECT_EQ(m_seen[0].offset, 3);
    EXPECT_EQ(m_seen[0].text, QStringLiteral("学习"));
    EXPECT_EQ(m_seen[1].type, QAccessible::TextInserted);
    EXPECT_EQ(m_seen[1].offset, 3);
    EXPECT_EQ(m_seen[1].text, QStringLiteral("a"));
}

TEST_F(NoteEditorAccessibleTest, AnUndoneDeletionIsReportedAsInserted)
{
    editor.setText(QStringLiteral("学习"));
    editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    settle();
    recordEvents();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    settle();

    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.front().type, QAccessible::TextInserted);
    EXPECT_EQ(m_seen.front().offset, 1);
    EXPECT_EQ(m_seen.front().text, QStringLiteral("习"));
    EXPECT_EQ(editor.text(), QStringLiteral("学习"));
}

} // namespace
