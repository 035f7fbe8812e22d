#include "WindowFixture.h"

#include "base/FileNames.h"
#include "ui/search/FullTextMatch.h"
#include "ui/search/FullTextPanel.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using testsupport::PrintTo;

const QByteArray Mark = "\xEF\xBB\xBF";

class FullTextTest : public WindowTest {
public: // the rows of a table drive these too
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
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !panelStatus().isEmpty() && !panelStatus().contains("正在查询"); }, 10000))
            << panelStatus().toStdString();
    }

    QStringList rows() const
    {
        QStringList shown;
        for (int row = 0; row < results()->model()->rowCount(); ++row)
            shown << results()->model()->index(row, 0).data().toString();
        return shown;
    }

    // Waits until the search has ended with rows rows.
    void waitForRows(int count)
    {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return rows().size() == count && !panelStatus().contains("正在查询"); }, 10000))
            << panelStatus().toStdString() << " " << rows().join('|').toStdString();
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

TEST_F(FullTextTest, FieldAndResultListHaveNamesAScreenReaderReads)
{
    writeFile("a.txt", Mark + "text");
    openWindow();
    openPanel();
    for (const auto &[widget, name] : {std::pair<QWidget *, QString>{queryField(), "全文查询框"},
                                       std::pair<QWidget *, QString>{results(), "查询结果"}}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), name);
    }
}

TEST_F(FullTextTest, DownInTheFieldMovesToTheFirstResult)
{
    writeFile("a.txt", Mark + "target one\ntarget two");
    openWindow();
    openPanel();
    QTest::keyClicks(QApplication::focusWidget(), "nowhere");
    waitForRows(0);
    pressOnFocus(Qt::Key_Down); // nothing to move to: the field keeps the focus
    EXPECT_EQ(QApplication::focusWidget(), queryField());

    queryField()->clear();
    searchFor("target");
    ASSERT_EQ(rows().size(), 2);
    pressOnFocus(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), results());
    EXPECT_EQ(results()->currentIndex().row(), 0);
    EXPECT_EQ(results()->selectionModel()->selectedIndexes(), QModelIndexList{results()->model()->index(0, 0)});
    pressOnFocus(Qt::Key_Down); // the list's own keys from here
    EXPECT_EQ(results()->currentIndex().row(), 1);
}

// How Enter in the field picks its result, and the selection it leaves in the editor.
struct EnterCase {
    const char *name;
    std::function<void(FullTextTest &)> beforeEnter;
    QString selected;
};

class EnterInTheField : public FullTextTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterInTheField, OpensTheSelectedElseTheFirstResult)
{
    writeFile("Work/plan.txt", Mark + "first target\nsecond target");
    writeFile("z.txt", Mark + "nothing");
    openWindow();
    clickNode("z.txt");
    openPanel();
    GetParam().beforeEnter(*this);
    ASSERT_EQ(QApplication::focusWidget(), queryField());
    pressOnFocus(Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->currentPath() == root() + "Work/plan.txt"; }, 10000));
    EXPECT_EQ(tree()->currentIndex(), nodeAt("Work/plan.txt"));
    EXPECT_EQ(status(0), "加载完成...");
    EXPECT_EQ(selectedEditorBytes(), GetParam().selected);
    EXPECT_FALSE(editor()->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), editor());
}

const EnterCase enterCases[] = {
    {"nothing_selected_opens_the_first", [](FullTextTest &test) { test.searchFor("target"); }, "6-12 target"},
    {"the_selected_row",
     [](FullTextTest &test) {
         test.searchFor("target");
         test.pressOnFocus(Qt::Key_Down);
         test.pressOnFocus(Qt::Key_Down);
         test.pressOnFocus(Qt::Key_Tab, Qt::ShiftModifier); // back to the field, the second row selected
     },
     "20-26 target"},
    {"before_the_search_ran", [](FullTextTest &) { QTest::keyClicks(QApplication::focusWidget(), "target"); },
     "6-12 target"},
};

INSTANTIATE_TEST_SUITE_P(Table, EnterInTheField, ::testing::ValuesIn(enterCases), testsupport::RowName());

TEST_F(FullTextTest, FirstShownThePanelTakesAtMostAThirdOfTheWindow)
{
    writeFile("a.txt", Mark + "text");
    openWindow();
    openPanel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel()->isVisible() && results()->height() > 0; }));
    QApplication::processEvents(); // the dock layout settles after the show
    EXPECT_LE(panel()->height(), m_form->height() / 3);
    EXPECT_GT(results()->viewport()->height(), 2 * results()->fontMetrics().height());
}

TEST_F(FullTextTest, TheMenuItemShowsAndOwnsTheShortcut)
{
    writeFile("a.txt", Mark + "text");
    openWindow();
    QAction *open = item("FullTextItem");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "全文查询");
    EXPECT_EQ(open->shortcut(), QKeySequence(u"Ctrl+Shift+F"_s));
    EXPECT_TRUE(find<QMenu>("N19")->actions().contains(open));

    QSignalSpy triggered(open, &QAction::triggered);
    tree()->setFocus();
    openPanel();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(panel()->isVisible());

    pressOnFocus(Qt::Key_Escape);
    open->trigger(); // chosen from the menu
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), queryField());
}

// A search stopped by closing the panel leaves no rows or "正在查询..." behind; the panel shown again
// searches the field's text anew and ends with the whole answer.
struct CloseCase {
    const char *name;
    bool enterFirst; // Enter starts the search at once; else the typing pause is still running
};

class CloseDuringASearch : public FullTextTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringASearch, ReopeningShowsTheWholeAnswer)
{
    for (int i = 0; i < 20; ++i)
        writeFile(QStringLiteral("n%1.txt").arg(i, 2, 10, QLatin1Char('0')), Mark + "target");
    openWindow();
    openPanel();
    QTest::keyClicks(queryField(), "target");
    if (GetParam().enterFirst)
        pressOnFocus(Qt::Key_Return);
    pressOnFocus(Qt::Key_Escape);
    ASSERT_FALSE(panel()->isVisible());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(panelStatus(), "");

    editor()->setFocus();
    openPanel();
    waitForRows(20);
    EXPECT_EQ(panelStatus(), "共找到 20 处,20 篇笔记");
    EXPECT_TRUE(m_form->currentPath().isEmpty()); // the Enter before closing was not carried over
}

const CloseCase closeCases[] = {{"while_typing", false}, {"while_searching", true}};

INSTANTIATE_TEST_SUITE_P(Table, CloseDuringASearch, ::testing::ValuesIn(closeCases), testsupport::RowName());

TEST_F(FullTextTest, RowsNameANoteThatIsNotUtf8AsTheTreeDoes)
{
    const QByteArray raw = base::encodeFileName(root() + u"tw\xDCFF.txt"_s);
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "target", 6), 6);
    ::close(fd);
    openWindow();
    openPanel();
    searchFor("target");
    ASSERT_EQ(rows(), QStringList({u"tw\uFFFD.txt:1: target"_s}));
    EXPECT_EQ(nodeAt(u"tw\uFFFD.txt"_s).data().toString(), u"tw\uFFFD.txt"_s);
    EXPECT_EQ(results()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), u"tw\uFFFD.txt:1: target"_s);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(results());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    QAccessibleInterface *cell = list->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), u"tw\uFFFD.txt:1: target"_s);

    pressOnFocus(Qt::Key_Return); // the row still leads to the note's own bytes
    EXPECT_EQ(m_form->currentPath(), root() + u"tw\xDCFF.txt"_s);
    EXPECT_EQ(editor()->text(), "target");
}

// A note in GB18030, which the editor shows decoded, is found on its decoded text: the row shows that text, and
// its line and column point at the match in the text the editor shows.
TEST_F(FullTextTest, ANoteInGb18030IsFoundOnItsDecodedText)
{
    writeFile(u"旧.txt"_s, "\xBB\xE1\xD2\xE9\r\n\xD6\xD0\xCE\xC4 Target\r\n"); // 会议, 中文 Target
    openWindow();
    openPanel();
    searchFor("target");
    ASSERT_EQ(rows(), QStringList({u"旧.txt:2: 中文 Target"_s}));
    EXPECT_FALSE(panelStatus().contains(u"无法读取"_s)) << panelStatus().toStdString();
    std::optional<ui::FullTextMatch> chosen;
    QObject::connect(find<ui::FullTextPanel>("FullTextPanel"), &ui::FullTextPanel::matchChosen,
                     [&](const ui::FullTextMatch &match) { chosen = match; });

    pressOnFocus(Qt::Key_Tab);
    pressOnFocus(Qt::Key_Return);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(m_form->currentPath(), root() + u"旧.txt"_s);
    const QString shown = editor()->text();
    EXPECT_EQ(shown, u"会议\n中文 Target\n"_s);
    const QStringList lines = shown.split(u'\n');
    ASSERT_LT(chosen->line - 1, lines.size());
    EXPECT_EQ(lines[chosen->line - 1].toUtf8().mid(chosen->column, chosen->length), "Target");
}

// A deep path is elided inside the row (see ResultRowFit): the row itself must stay as wide as the list.
TEST_F(FullTextTest, ARowWithADeepPathFitsTheListsWidth)
{
    const QString deep = QStringLiteral("客户资料/华东区域/季度总结报告/会议记录汇总/第三季度/上海分公司/市场部门/"
                                        "项目组甲/二零二四年十月份/周例会纪要/附件与补充说明/最终版本/深处的笔记.txt");
    writeFile(deep, Mark + "the deep target line");
    openWindow();
    openPanel();
    searchFor("target");
    ASSERT_EQ(rows().size(), 1);
    ASSERT_GT(results()->fontMetrics().horizontalAdvance(rows().constFirst()), results()->viewport()->width());
    EXPECT_LE(results()->visualRect(results()->model()->index(0, 0)).right(), results()->viewport()->width());
    EXPECT_EQ(results()->horizontalScrollBar()->maximum(), 0);
}

} // namespace
