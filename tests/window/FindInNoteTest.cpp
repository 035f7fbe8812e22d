/*
 * Opens one note and works the find bar, replace and zoom mainly from the keyboard, checking
 * focus, selection, status text and saved bytes. SetUp() must leave the focus in the editor,
 * because press() sends its keys to whichever widget has it.
 */
#include "WindowFixture.h"

#include "support/Eventually.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

using testsupport::ByteOrderMark;

// Find and replace as the window offers them: the keys reach the widget that has the focus.
class FindInNote : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("a.txt"), ByteOrderMark + "cat one\r\ncat two\r\n");
        openWindow();
        clickNode(QStringLiteral("a.txt"));
        editor()->setFocus();
        // Focus may arrive only once events are handled, hence the wait. If it never comes, the
        // failed assertion keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == editor(); }));
    }

    // The release goes where the focus is once the key has acted, as the keyboard's would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyPress(QApplication::focusWidget(), key, modifiers);
        QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    }
    QWidget *bar() const { return find<QWidget>("FindBar"); }
};

TEST_F(FindInNote, CtrlFFindsUnderTheEditorAndSaysWhenItWraps)
{
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar()->isVisible());
    // Both edges are mapped to the window's coordinates, as positions within different widgets
    // cannot be compared.
    EXPECT_GE(bar()->mapTo(m_form.get(), QPoint(0, 0)).y(),
              editor()->mapTo(m_form.get(), QPoint(0, editor()->height())).y())
        << "the bar lies under the editor";
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("FindField"));

    QTest::keyClicks(QApplication::focusWidget(), "cat");
    EXPECT_EQ(editor()->selectedText(), "cat");
    EXPECT_EQ(status(0), "加载完成...") << "a plain match has nothing to say";
    // Typing has selected the first "cat". The first Return goes to the second, and the next one
    // wraps to the top.
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    EXPECT_EQ(status(0), "已从头开始查找");

    press(Qt::Key_Escape);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor());
}

TEST_F(FindInNote, ReplaceAllSavesTheNote)
{
    press(Qt::Key_H, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "cat");
    find<QLineEdit>("ReplaceField")->setText("dog");
    for (QPushButton *button : bar()->findChildren<QPushButton *>())
        if (button->text() == "全部替换")
            QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(editor()->text(), "dog one\ndog two\n");
    EXPECT_EQ(status(0), "已替换 2 处");
    // The editor holds \n, but the save keeps the note's mark and \r\n.
    EXPECT_EVENTUALLY_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark + "dog one\r\ndog two\r\n");
}

TEST_F(FindInNote, ZoomKeysTypeNothing)
{
    press(Qt::Key_Equal, Qt::ControlModifier);
    press(Qt::Key_Minus, Qt::ControlModifier);
    press(Qt::Key_Minus, Qt::ControlModifier);
    // One step in and two out: 1 - 2 = -1.
    EXPECT_EQ(editor()->SendScintilla(QsciScintillaBase::SCI_GETZOOM), -1);
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(editor()->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0);
    // Unchanged text shows that the zoom keys were not also typed as =, - or 0.
    EXPECT_EQ(editor()->text(), "cat one\ncat two\n");
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark + "cat one\r\ncat two\r\n");
}

} // namespace
