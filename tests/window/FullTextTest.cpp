#include "WindowFixture.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListView>

namespace {

const QByteArray Mark = "\xEF\xBB\xBF";

class FullTextTest : public WindowTest {
protected:
    QDockWidget *panel() const { return find<QDockWidget>("FullTextPanel"); }
    QLineEdit *queryField() const { return find<QLineEdit>("FullTextQuery"); }
    QListView *results() const { return find<QListView>("FullTextResults"); }
    QString panelStatus() const { return find<QLabel>("FullTextStatus")->text(); }

    void pressOnFocus(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    void openPanel() { pressOnFocus(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier); }

    // Types the query where the focus is and waits until the search has ended.
    void searchFor(const QString &query)
    {
        QTest::keyClicks(QApplication::focusWidget(), query);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !panelStatus().isEmpty() && !panelStatus().contains("正在查询"); },
                                    10000))
            << panelStatus().toStdString();
    }

    QStringList rows() const
    {
        QStringList shown;
        for (int row = 0; row < results()->model()->rowCount(); ++row)
            shown << results()->model()->index(row, 0).data().toString();
        return shown;
    }

    QString selectedEditorBytes() const
    {
        const long start = editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        const long end = editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
        return QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(editor()->selectedText());
    }
};

TEST_F(FullTextTest, CtrlShiftFOpensThePanelAndEscapeClosesIt)
{
    writeFile("a.txt", Mark + "text");
    openWindow();
    EXPECT_FALSE(panel()->isVisible());
    tree()->setFocus();
    openPanel();
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->windowTitle(), "全文查询");
    EXPECT_EQ(QApplication::focusWidget(), queryField());

    pressOnFocus(Qt::Key_Escape);
    EXPECT_FALSE(panel()->isVisible());

    editor()->setFocus();
    openPanel();
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), queryField());
}

TEST_F(FullTextTest, CtrlShiftFAgainFocusesTheField)
{
    writeFile("a.txt", Mark + "text");
    openWindow();
    openPanel();
    QTest::keyClicks(queryField(), "te");
    results()->setFocus();
    openPanel();
    EXPECT_EQ(QApplication::focusWidget(), queryField());
    EXPECT_EQ(queryField()->selectedText(), "te");
}

TEST_F(FullTextTest, ResultsAndCountsAppearWhileTyping)
{
    writeFile("Work/plan.txt", Mark + "first\r\nsecond has the Target word\r\ntarget again\r\n");
    writeFile("Work/other.txt", Mark + "nothing here");
    writeFile("b.txt", Mark + "one target");
    writeFile("bad.txt", "target \xFF");
    openWindow();
    openPanel();
    searchFor("TARGET");
    EXPECT_EQ(rows(), QStringList({"b.txt:1: one target", "Work/plan.txt:2: second has the Target word",
                                   "Work/plan.txt:3: target again"}));
    EXPECT_EQ(panelStatus(), "共找到 3 处,2 篇笔记,1 篇笔记无法读取");

    QTest::keyClicks(queryField(), "x");
    ASSERT_TRUE(QTest::qWaitFor([this] { return panelStatus() == "未找到,1 篇笔记无法读取"; }, 10000))
        << panelStatus().toStdString();
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FullTextTest, EnterOnAResultGoesThereAsAClickWould)
{
    writeFile("Work/plan.txt", Mark + "first\r\nsecond has the Target word\r\n");
    writeFile("Other/x.txt", Mark + "none");
    openWindow();
    clickNode("Other/x.txt");
    openPanel();
    searchFor("target");
    ASSERT_EQ(rows().size(), 1);

    pressOnFocus(Qt::Key_Tab); // to the result list, its first row current
    EXPECT_EQ(QApplication::focusWidget(), results());
    pressOnFocus(Qt::Key_Return);

    const QString path = root() + "Work/plan.txt";
    EXPECT_EQ(tree()->currentIndex(), nodeAt("Work/plan.txt"));
    EXPECT_TRUE(tree()->selectionModel()->isSelected(nodeAt("Work/plan.txt")));
    EXPECT_EQ(m_form->currentPath(), path);
    EXPECT_EQ(status(1), path);
    EXPECT_EQ(status(0), "加载完成...");
    EXPECT_EQ(editor()->text(), "first\nsecond has the Target word\n");
    EXPECT_EQ(selectedEditorBytes(), "21-27 Target");
    EXPECT_EQ(editor()->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), 27);
    EXPECT_FALSE(editor()->isReadOnly());
    EXPECT_TRUE(item("N2")->isEnabled());
    EXPECT_FALSE(item("N1")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), editor());
}

TEST_F(FullTextTest, DoubleClickOnAResultGoesToItsLine)
{
    writeFile("a.txt", Mark + "target one\nline two\n周二 target");
    openWindow();
    openPanel();
    searchFor("target");
    ASSERT_EQ(rows().size(), 2);
    const QModelIndex row = results()->model()->index(1, 0);
    results()->scrollTo(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results()->viewport()->rect().contains(results()->visualRect(row)); }));
    const QRect second = results()->visualRect(row);
    QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(results()->viewport(), Qt::LeftButton, {}, second.center());

    EXPECT_EQ(m_form->currentPath(), root() + "a.txt");
    // Line 3 starts at byte 20; "周二 " is 7 bytes.
    EXPECT_EQ(selectedEditorBytes(), "27-33 target");
}

TEST_F(FullTextTest, ANoteAddedSinceTheLastRefreshIsFoundAndShown)
{
    writeFile("a.txt", Mark + "old");
    openWindow();
    writeFile("New/fresh.txt", Mark + "a fresh target");
    openPanel();
    searchFor("fresh target");
    ASSERT_EQ(rows(), QStringList({"New/fresh.txt:1: a fresh target"}));
    pressOnFocus(Qt::Key_Tab);
    pressOnFocus(Qt::Key_Return);

    EXPECT_EQ(tree()->currentIndex(), nodeAt("New/fresh.txt"));
    EXPECT_EQ(m_form->currentPath(), root() + "New/fresh.txt");
    EXPECT_EQ(selectedEditorBytes(), "2-14 fresh target");
}

TEST_F(FullTextTest, TheWindowAroundThePanelIsUnchanged)
{
    writeFile("a.txt", Mark + "text");
    openWindow();
    const QSize editorSize = editor()->size();
    openPanel();
    pressOnFocus(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor()->size() == editorSize; }, 2000));
    EXPECT_EQ(editor()->size(), editorSize);
    EXPECT_EQ(searchBox()->currentText(), "查询...");
    EXPECT_TRUE(m_form->currentPath().isEmpty());
}

} // namespace
