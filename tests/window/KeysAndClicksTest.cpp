#include "WindowFixture.h"

#include "support/Eventually.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>

// Keys and clicks as a user's arrive: keys at the widget that has the focus, clicks at a point of the
// viewport, context menu requests at the widget under the mouse.
namespace {

using ::PrintTo; // rows print by name

const QByteArray Mark = "\xEF\xBB\xBF";

class KeysAndClicks : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Work/Inner/Deeper/plan.txt"), Mark + "plan");
        writeFile(QStringLiteral("Work/Inner/note.txt"), Mark + "inner");
        writeFile(QStringLiteral("legacy.txt"), "\xD6\xD0\xCE"); // GBK cut short: neither UTF-8 nor GB18030
        writeFile(QStringLiteral("z.txt"), Mark + "zed");
        openWindow();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }

    QMenu *treePopup() const { return find<QMenu>("PopupMenu1"); }
    void closePopups()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
};

// --- Enter in the search box ---------------------------------------------------------------------------

struct EnterKey {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
};

class EnterInSearchBox : public KeysAndClicks, public ::testing::WithParamInterface<EnterKey> {};

TEST_P(EnterInSearchBox, RunsTheSearchFromTheKeysTheBoxReceives)
{
    QTest::mouseDClick(searchBox()->lineEdit(), Qt::LeftButton); // empties the box
    ASSERT_EVENTUALLY_TRUE(searchBox()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("plan"));
    press(GetParam().key, GetParam().modifiers);
    const QModelIndexList selected = tree()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), nodeAt(QStringLiteral("Work/Inner/Deeper/plan.txt")));
    EXPECT_EQ(QApplication::focusWidget(), tree());
    EXPECT_EQ(searchBox()->count(), 0); // what was typed is not added to the list
    EXPECT_EQ(m_form->currentPath(), QString());
}

INSTANTIATE_TEST_SUITE_P(Window, EnterInSearchBox,
                         ::testing::Values(EnterKey{"Return", Qt::Key_Return, Qt::NoModifier},
                                           EnterKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier}),
                         testsupport::RowName());

TEST_F(KeysAndClicks, EnterInAnEmptySearchBoxSaysWhatIsMissing)
{
    QTest::mouseDClick(searchBox()->lineEdit(), Qt::LeftButton);
    press(Qt::Key_Return);
    EXPECT_EQ(m_log, QStringList{QStringLiteral("message 请输入查询关键词.")});
}

// --- A left click anywhere in a row but on the arrow ------------------------------------------------------

struct RowPoint {
    const char *name;
    // x in the row of the nested folder Work/Inner, from the left edge of its picture and the indentation
    std::function<int(int itemLeft, int indentation, int viewportWidth)> x;
    bool counts; // the node click runs; otherwise the arrow opens the folder and nothing else changes
};

class ClickInARow : public KeysAndClicks, public ::testing::WithParamInterface<RowPoint> {};

TEST_P(ClickInARow, CountsEverywhereButOnTheArrow)
{
    clickNode(QStringLiteral("z.txt"));
    const QModelIndex inner = nodeAt(QStringLiteral("Work/Inner"));
    ASSERT_TRUE(inner.isValid());
    ASSERT_FALSE(tree()->isExpanded(inner));
    const QRect row = tree()->visualRect(inner);
    const int x = GetParam().x(row.left(), tree()->indentation(), tree()->viewport()->width());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(x, row.center().y()));

    if (GetParam().counts) {
        EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/Inner"));
        EXPECT_EQ(status(1), root() + QStringLiteral("Work/Inner"));
        EXPECT_TRUE(item("XT1")->isEnabled());
        EXPECT_TRUE(item("N6")->isEnabled());
        EXPECT_FALSE(item("N5")->isEnabled());
        EXPECT_FALSE(tree()->isExpanded(inner));
    } else {
        EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("z.txt"));
        EXPECT_EQ(status(1), root() + QStringLiteral("z.txt"));
        EXPECT_FALSE(item("XT1")->isEnabled());
        EXPECT_TRUE(tree()->isExpanded(inner));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, ClickInARow,
    ::testing::Values(RowPoint{"BlankIndentation", [](int left, int indent, int) { return left - indent - indent / 2; },
                               true},
                      RowPoint{"Arrow", [](int left, int indent, int) { return left - indent / 2; }, false},
                      RowPoint{"Picture", [](int left, int, int) { return left + 6; }, true},
                      RowPoint{"Text", [](int left, int, int) { return left + 30; }, true},
                      RowPoint{"RightOfTheText", [](int, int, int width) { return width - 3; }, true}),
    testsupport::RowName());

// --- The status bar during a read -------------------------------------------------------------------------

// Calls onPaint whenever the watched widget is painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void()> onPaint)
        : m_onPaint(std::move(onPaint))
    {}

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return false;
    }

    std::function<void()> m_onPaint;
};

// A large note takes a while to read: the status bar is painted with the note's path and "正在加载" first,
// while the editor still shows the previous note.
TEST_F(KeysAndClicks, AClickedNoteIsSaidToLoadBeforeItsTextArrives)
{
    clickNode(QStringLiteral("Work/Inner/note.txt"));
    auto *state = find<QLabel>("StatusPanel0");
    auto *name = find<QLabel>("StatusPanel1");
    QStringList painted;
    PaintWatch watch([&] { painted << state->text() + u'|' + name->text() + u'|' + editor()->text(); });
    state->installEventFilter(&watch);

    clickNode(QStringLiteral("z.txt"));

    EXPECT_TRUE(painted.contains(QStringLiteral("正在加载,请稍后...|") + root() + QStringLiteral("z.txt|inner")))
        << painted.join(u'\n').toStdString();
    EXPECT_EQ(status(0), QStringLiteral("加载完成..."));
    EXPECT_EQ(editor()->text(), QStringLiteral("zed"));
}

// --- After a failed read the popup offers what fits the clicked node -----------------------------------------

TEST_F(KeysAndClicks, AfterAFailedReadTheNoteCommandsActOnTheNote)
{
    clickNode(QStringLiteral("Work"));
    clickNode(QStringLiteral("legacy.txt"));
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("legacy.txt"));
    for (const char *folderItem : {"N1", "N6", "N10", "XT1", "N18"})
        EXPECT_FALSE(item(folderItem)->isEnabled()) << folderItem;
    for (const char *noteItem : {"N2", "N3", "N4", "N5"})
        EXPECT_TRUE(item(noteItem)->isEnabled()) << noteItem;

    m_dialogs->script({testsupport::ok(QStringLiteral("legacy-renamed"))});
    item("N2")->trigger();
    EXPECT_EQ(readFile(QStringLiteral("legacy-renamed.txt")), QByteArray("\xD6\xD0\xCE"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("legacy-renamed")));
}

TEST_F(KeysAndClicks, AfterAFailedReadTheStatusSaysWhyTheNoteCannotBeEdited)
{
    clickNode(QStringLiteral("legacy.txt"));
    const QString unreadable = QStringLiteral("无法以UTF-8读取该笔记,只读");
    EXPECT_EQ(status(0), unreadable);
    typeInEditor(QStringLiteral("x"));
    EXPECT_EQ(status(0), unreadable);
    EXPECT_EQ(readFile(QStringLiteral("legacy.txt")), QByteArray("\xD6\xD0\xCE"));

    clickNode(QStringLiteral("Work"));
    typeInEditor(QStringLiteral("x"));
    EXPECT_EQ(status(0), QStringLiteral("只读:请在左侧目录树中点击笔记后再编辑"));
}

// --- No hidden menu -------------------------------------------------------------------------------------------

struct ContextMenuPlace {
    const char *name;
    std::function<QWidget *(ui::TForm1 &)> widget;
    std::function<QPoint(QWidget *)> point;
};

class RightClickOnTheBars : public KeysAndClicks, public ::testing::WithParamInterface<ContextMenuPlace> {};

TEST_P(RightClickOnTheBars, OpensNoMenuAndKeepsTheToolBar)
{
    QWidget *target = GetParam().widget(*m_form);
    const QPoint at = GetParam().point(target);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(find<QToolBar>("ToolBar1")->isVisible());
    closePopups();
}

INSTANTIATE_TEST_SUITE_P(
    Window, RightClickOnTheBars,
    ::testing::Values(ContextMenuPlace{"EmptyMenuBar", [](ui::TForm1 &form) -> QWidget * { return form.menuBar(); },
                                       [](QWidget *bar) { return QPoint(bar->width() - 10, bar->height() / 2); }},
                      ContextMenuPlace{
                          "ToolBarBesideTheButtons",
                          [](ui::TForm1 &form) -> QWidget * { return form.findChild<QToolBar *>("ToolBar1"); },
                          [](QWidget *bar) { return QPoint(bar->width() - 10, bar->height() / 2); }}),
    testsupport::RowName());

// --- The Tab cycle ----------------------------------------------------------------------------------------------

struct TabCycle {
    const char *name;
    Qt::KeyboardModifiers modifiers;
    std::vector<const char *> stops; // object names of the widgets the focus visits, in order
};

class TabOrder : public KeysAndClicks, public ::testing::WithParamInterface<TabCycle> {};

TEST_P(TabOrder, GoesRoundSearchBoxTreeAndEditorOnly)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox1"));
    for (const char *stop : GetParam().stops) {
        press(Qt::Key_Tab, GetParam().modifiers);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), std::string(stop));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, TabOrder,
    ::testing::Values(TabCycle{"Forward", Qt::NoModifier, {"TreeView1", "SynMemo1", "ComboBox1", "TreeView1"}},
                      TabCycle{"Backward", Qt::ShiftModifier, {"SynMemo1", "TreeView1", "ComboBox1", "SynMemo1"}}),
    testsupport::RowName());

// --- The keyboard alone opens notes and the popup ------------------------------------------------------------

class EnterOnANode : public KeysAndClicks, public ::testing::WithParamInterface<EnterKey> {};

TEST_P(EnterOnANode, DoesWhatALeftClickDoes)
{
    tree()->setFocus();
    ASSERT_EVENTUALLY_TRUE(tree()->hasFocus());
    press(Qt::Key_End);
    ASSERT_EQ(tree()->currentIndex(), nodeAt(QStringLiteral("z.txt")));
    EXPECT_EQ(m_form->currentPath(), QString()); // moving the current node is no click
    press(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("z.txt"));
    EXPECT_EQ(editor()->text(), QStringLiteral("zed"));
    EXPECT_EQ(status(0), QStringLiteral("加载完成..."));
    EXPECT_TRUE(item("N5")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Window, EnterOnANode,
                         ::testing::Values(EnterKey{"Return", Qt::Key_Return, Qt::NoModifier},
                                           EnterKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier}),
                         testsupport::RowName());

TEST_F(KeysAndClicks, ShiftF10OpensTheTreePopupWithoutMovingTheCurrentNode)
{
    clickNode(QStringLiteral("z.txt"));
    press(Qt::Key_Up);
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EVENTUALLY_TRUE(treePopup()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), treePopup());
    closePopups();
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("z.txt"));
}

TEST_F(KeysAndClicks, F10AloneOpensNoPopup)
{
    tree()->setFocus();
    press(Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_FALSE(treePopup()->isVisible());
}

} // namespace
