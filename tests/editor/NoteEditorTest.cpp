#include "ui/editor/NoteEditor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using ui::NoteEditor;

// The editor between two other controls, shown, so focus moves and mouse positions are real.
class NoteEditorTest : public ::testing::Test {
protected:
    NoteEditorTest()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(editor);
        layout->addWidget(after);
        window.resize(640, 480);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            ADD_FAILURE() << "window not exposed";
        window.activateWindow();
        editor->setFocus();
    }

    QPoint textPoint() const { return QPoint(editor->marginWidth(0) + 20, 5); }
    QPoint marginPoint() const { return QPoint(2, 5); }

    QWidget window;
    QLineEdit *before = new QLineEdit;
    NoteEditor *editor = new NoteEditor;
    QLineEdit *after = new QLineEdit;
};

TEST_F(NoteEditorTest, TabMovesFocusForwardAndBackWithoutTyping)
{
    editor->setText("abc");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(editor->text(), "abc");
}

TEST_F(NoteEditorTest, EnterIsTakenAndIndentsLikeTheLineAbove)
{
    QTest::keyClicks(editor, "  ab");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "c");
    EXPECT_EQ(editor->text(), "  ab\n  c");
    EXPECT_EQ(QApplication::focusWidget(), editor);
}

TEST_F(NoteEditorTest, LineNumberMarginWidensWithDigitCount)
{
    EXPECT_EQ(editor->marginType(0), QsciScintilla::NumberMargin);
    editor->setText("1\n2\n3");
    QCoreApplication::processEvents(); // the width follows a change before the next paint
    const int narrow = editor->marginWidth(0);
    EXPECT_GT(narrow, 0);

    editor->setText(QString("x\n").repeated(1200));
    QCoreApplication::processEvents();
    EXPECT_GT(editor->marginWidth(0), narrow);
}

// QScintilla gives the second margin room for markers by default; the note editor shows none, so the text
// starts right after the line numbers.
TEST_F(NoteEditorTest, NoMarginBesideTheLineNumbers)
{
    for (int margin = 1; margin < editor->margins(); ++margin)
        EXPECT_EQ(editor->marginWidth(margin), 0) << "margin " << margin;
}

TEST_F(NoteEditorTest, EdgeLineAfterColumn80AndNoWrapOrFolding)
{
    EXPECT_EQ(editor->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(editor->edgeColumn(), 80);
    EXPECT_EQ(editor->edgeColor(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_EQ(editor->folding(), QsciScintilla::NoFoldStyle);
}

TEST_F(NoteEditorTest, ReadOnlyRefusesTypingAndSaysSo)
{
    editor->setText("keep");
    editor->setReadOnly(true);
    QSignalSpy attempted(editor, &QsciScintilla::modificationAttempted);

    QTest::keyClicks(editor, "xy");
    QTest::keyClick(editor, Qt::Key_Backspace);

    EXPECT_EQ(editor->text(), "keep");
    EXPECT_GE(attempted.count(), 1);
}

TEST_F(NoteEditorTest, KeyReleasedComesAfterTheKeyActed)
{
    QString textAtRelease;
    const QObject untilTheEnd; // the connection ends before the local it writes to
    QObject::connect(editor, &NoteEditor::keyReleased, &untilTheEnd, [&] { textAtRelease = editor->text(); });
    QTest::keyClick(editor, Qt::Key_Q);
    EXPECT_EQ(textAtRelease, "q");
}

TEST_F(NoteEditorTest, MouseReleasedOverTextAndMargin)
{
    editor->setText("line one\nline two");
    QSignalSpy released(editor, &NoteEditor::mouseReleased);

    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, textPoint());
    EXPECT_EQ(released.count(), 1);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, marginPoint());
    EXPECT_EQ(released.count(), 2);
    QTest::mouseClick(editor->viewport(), Qt::RightButton, {}, textPoint());
    EXPECT_EQ(released.count(), 3);
}

TEST_F(NoteEditorTest, ConsecutiveTypingUndoesAsOneStep)
{
    QTest::keyClicks(editor, "hello");
    editor->undo();
    EXPECT_EQ(editor->text(), "");
}

TEST_F(NoteEditorTest, TextRunsMatchTheContentWhereverTheGapIsAndLeaveTheGapThere)
{
    editor->setText(QString("abc\n") + QChar(0x4E2D) + "def");
    editor->setCursorPosition(0, 2);
    QTest::keyClicks(editor, "X"); // leaves the editor's gap in the middle of the text
    const QByteArray expected = editor->text().toUtf8();
    const long gap = editor->SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION);
    ASSERT_GT(gap, 0);
    ASSERT_LT(gap, expected.size());

    QByteArray runs;
    for (int most : {2, 100}) {
        runs.clear();
        while (std::size_t(runs.size()) < editor->textLength()) {
            const std::string_view run = editor->textRunAt(std::size_t(runs.size()), std::size_t(most));
            ASSERT_FALSE(run.empty());
            ASSERT_LE(run.size(), std::size_t(most));
            runs.append(run.data(), qsizetype(run.size()));
        }
        EXPECT_EQ(runs, expected) << "runs of at most " << most;
    }
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), gap);
    EXPECT_TRUE(editor->textRunAt(editor->textLength(), 10).empty());
    EXPECT_EQ(QByteArray(editor->characterPointer(), static_cast<qsizetype>(editor->textLength())), expected);
}

TEST_F(NoteEditorTest, EveryEditTellsWhereTheTextStartsToChange)
{
    editor->setText("hello world");
    QSignalSpy changes(editor, &NoteEditor::textChangesFrom);
    editor->setCursorPosition(0, 5);
    QTest::keyClicks(editor, "!");
    QTest::keyClick(editor, Qt::Key_Backspace);
    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_Delete);
    editor->undo();

    QList<std::size_t> positions;
    for (const QList<QVariant> &change : changes)
        positions.push_back(change.at(0).value<std::size_t>());
    EXPECT_EQ(positions, (QList<std::size_t>{5, 5, 0, 0}));
}

TEST_F(NoteEditorTest, ClearTextEmptiesUndoAndKeepsReadOnlyState)
{
    QTest::keyClicks(editor, "abc");
    editor->setReadOnly(true);
    editor->clearText();
    EXPECT_EQ(editor->text(), "");
    EXPECT_FALSE(editor->isUndoAvailable());
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_TRUE(editor->isUtf8());
}

} // namespace
