/*
 * Presses real keys and judges the result by the tree, the log of boxes and the files on disk. The
 * shared fixture writes a small library and offers two steps: focus() moves the focus to a widget,
 * and press() sends a key to whichever widget has it. Parameterised suites run one body over
 * several focus places or nodes, and single tests cover arrow keys, a tree without a highlighted
 * node, button tips and shortcuts. Replies to boxes are scripted before the key is pressed,
 * because the box is answered during the press.
 */
#include "WindowFixture.h"

#include "support/Eventually.h"

#include <QApplication>
#include <QToolBar>
#include <QToolButton>

// The tree commands from the keyboard: F5 refreshes from anywhere in the window; F2 and Delete rename and
// delete the tree's current node, only while the tree has the focus. Keys go to the widget with the focus.
namespace {

using ::PrintTo; // rows print by name
using testsupport::ByteOrderMark;
using testsupport::ok;

class TreeKeys : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Work/plan.txt"), ByteOrderMark + "plan");
        writeFile(QStringLiteral("Work/other.txt"), ByteOrderMark + "other");
        // A folder with nothing in it, for the rows that rename and delete a folder.
        makeFolder(QStringLiteral("Empty"));
        openWindow();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        // A fatal assertion leaves only this helper: the key is not sent, and the test goes on to
        // its own checks with the failure recorded.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }
    void focus(QWidget *widget)
    {
        // A widget gets the focus only in an active window, so without this wait hasFocus() could
        // stay false.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_EVENTUALLY_TRUE(widget->hasFocus());
    }
};

// --- F5 -----------------------------------------------------------------------------------------------------

struct FocusPlace {
    const char *name;
    const char *objectName; // the widget that has the focus when the key is pressed
};

class RefreshKey : public TreeKeys, public ::testing::WithParamInterface<FocusPlace> {};

TEST_P(RefreshKey, RebuildsTheTreeFromDisk)
{
    // Gives the window a current note, so that the refresh has a path to clear.
    clickNode(QStringLiteral("Work/plan.txt"));
    writeFile(QStringLiteral("Added.txt"), ByteOrderMark);
    // No events have run since the file was written, so the tree cannot know it yet.
    ASSERT_FALSE(nodeAt(QStringLiteral("Added.txt")).isValid());
    focus(find<QWidget>(GetParam().objectName));
    press(Qt::Key_F5);
    EXPECT_TRUE(nodeAt(QStringLiteral("Added.txt")).isValid());
    // The empty path tells a rebuild from a change picked up by watching, which keeps the current
    // note (see TreeFollowsDiskTest.cpp).
    EXPECT_EQ(m_form->currentPath(), QString());
    EXPECT_EQ(m_log, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Window, RefreshKey,
                         ::testing::Values(FocusPlace{"Tree", "TreeView1"}, FocusPlace{"Editor", "SynMemo1"},
                                           FocusPlace{"SearchBox", "ComboBox1"}),
                         testsupport::RowName());

// --- F2 and Delete on the tree's current node --------------------------------------------------------------------

struct TreeKeyCase {
    const char *name;
    QString node; // clicked first, then the key pressed in the tree
    int key;
    // Replies to the boxes that ask for text; empty where the command asks for none.
    std::vector<testsupport::Answer> answers;
    // Replies to the yes or no boxes, true meaning yes.
    std::vector<bool> confirmations;
    // The exact log lines in order. An "ask" line ends with the node's present name, which for a
    // note has no extension: plan for plan.txt.
    QStringList events;
    QString gone;    // relative path no longer on disk afterwards
    QString present; // relative path on disk afterwards
};

class KeyOnClickedNode : public TreeKeys, public ::testing::WithParamInterface<TreeKeyCase> {};

TEST_P(KeyOnClickedNode, RunsThePopupCommandForItsKind)
{
    const TreeKeyCase &row = GetParam();
    clickNode(row.node);
    // The click alone must bring the focus to the tree; focus() is deliberately not called, since
    // press() would otherwise reach another widget unnoticed.
    ASSERT_TRUE(tree()->hasFocus());
    m_dialogs->script(row.answers, row.confirmations);
    press(row.key);
    EXPECT_EQ(m_log, row.events);
    EXPECT_FALSE(QFileInfo::exists(root() + row.gone)) << row.gone.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root() + row.present)) << row.present.toStdString();
}

// A renamed note keeps its extension: the answer 计划 turns plan.txt into 计划.txt. A deleted note
// moves to _bak under the fixture's fixed day, 2024-03-07, which gives 20240307删除_plan.txt. The
// cancelled row expects no _bak at all, so nothing was moved or prepared. The folder row names
// Work as present to show that the other folder stays.
INSTANTIATE_TEST_SUITE_P(Window, KeyOnClickedNode,
                         ::testing::Values(TreeKeyCase{"F2_folder",
                                                       "Empty",
                                                       Qt::Key_F2,
                                                       {ok("Full")},
                                                       {},
                                                       {"ask 修改目录名称 | 目录名称： | Empty"},
                                                       "Empty",
                                                       "Full"},
                                           TreeKeyCase{"F2_note",
                                                       "Work/plan.txt",
                                                       Qt::Key_F2,
                                                       {ok("计划")},
                                                       {},
                                                       {"ask 请输入新目录名称 | 目录名称： | plan", "message 修改成功"},
                                                       "Work/plan.txt",
                                                       "Work/计划.txt"},
                                           TreeKeyCase{"Delete_note",
                                                       "Work/plan.txt",
                                                       Qt::Key_Delete,
                                                       {},
                                                       {true},
                                                       {"confirm 确认要删除该文件吗？"},
                                                       "Work/plan.txt",
                                                       "_bak/20240307删除_plan.txt"},
                                           TreeKeyCase{"Delete_note_cancelled",
                                                       "Work/plan.txt",
                                                       Qt::Key_Delete,
                                                       {},
                                                       {false},
                                                       {"confirm 确认要删除该文件吗？"},
                                                       "_bak",
                                                       "Work/plan.txt"},
                                           TreeKeyCase{"Delete_folder",
                                                       "Empty",
                                                       Qt::Key_Delete,
                                                       {},
                                                       {true},
                                                       {"confirm 确认要删除该目录吗？", "message 删除目录成功"},
                                                       "Empty",
                                                       "Work"}),
                         testsupport::RowName());

// The arrow keys move the tree's current node without a node click; the key acts on the node the user sees.
TEST_F(TreeKeys, DeleteActsOnTheNodeTheArrowKeysReached)
{
    clickNode(QStringLiteral("Work/other.txt"));
    ASSERT_EQ(tree()->currentIndex(), nodeAt(QStringLiteral("Work/other.txt")));
    // other.txt sorts just before plan.txt, so one step down reaches plan.txt.
    press(Qt::Key_Down);
    ASSERT_EQ(tree()->currentIndex(), nodeAt(QStringLiteral("Work/plan.txt")));
    m_dialogs->script({}, {true});
    press(Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Work/plan.txt")));
    // The clicked note must survive with its bytes unchanged; a command that used the last click
    // instead of the current node would have removed it.
    EXPECT_EQ(readFile(QStringLiteral("Work/other.txt")), ByteOrderMark + "other");
}

// Gaining the focus gives the tree a current row, framed but not highlighted: no key acts on it.
TEST_F(TreeKeys, NoKeyActsBeforeANodeIsHighlighted)
{
    focus(tree());
    // The test depends on this state: with a selected row the keys would be allowed to act.
    ASSERT_TRUE(tree()->selectionModel()->selectedRows().isEmpty());
    press(Qt::Key_F2);
    press(Qt::Key_Delete);
    // Rename and delete both open a box first, so an empty log shows that neither started.
    EXPECT_EQ(m_log, QStringList());
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("Empty")));
}

class DeleteElsewhere : public TreeKeys, public ::testing::WithParamInterface<FocusPlace> {};

TEST_P(DeleteElsewhere, DeletesNoNote)
{
    // Makes plan.txt the current note, so there is something the keys could wrongly act on once
    // the focus is elsewhere.
    clickNode(QStringLiteral("Work/plan.txt"));
    focus(find<QWidget>(GetParam().objectName));
    press(Qt::Key_Delete);
    press(Qt::Key_F2);
    EXPECT_EQ(m_log, QStringList());
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("Work/plan.txt")));
}

INSTANTIATE_TEST_SUITE_P(Window, DeleteElsewhere,
                         ::testing::Values(FocusPlace{"Editor", "SynMemo1"}, FocusPlace{"SearchBox", "ComboBox1"}),
                         testsupport::RowName());

// --- The tool buttons name their keys ----------------------------------------------------------------------------

TEST_F(TreeKeys, EachToolButtonsTipNamesItsCommandAndKey)
{
    QStringList tips;
    const auto *toolBar = find<QToolBar>("ToolBar1");
    for (QAction *action : toolBar->actions())
        tips << toolBar->widgetForAction(action)->toolTip();
    // The whole list is compared, so a moved button fails as well as a changed key.
    EXPECT_EQ(tips, (QStringList{"刷新 (F5)", "查询 (Enter)", "展开 (Ctrl+Shift+E)", "收缩 (Ctrl+Shift+W)",
                                 "复制 (Ctrl+Shift+C)", "粘贴 (Ctrl+Shift+V)", "更新 (F1)"}));
}

// Each key named in a tip does what the button does, pressed where the focus is.
TEST_F(TreeKeys, ExpandKeyOpensEveryNode)
{
    focus(tree());
    const QModelIndex work = nodeAt(QStringLiteral("Work"));
    ASSERT_FALSE(tree()->isExpanded(work));
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    // The index is looked up afresh, since a plain QModelIndex is not meant to be kept while the
    // model may change. nodeAt() expands only the ancestors of its node, so the lookup itself
    // cannot open Work.
    EXPECT_TRUE(tree()->isExpanded(nodeAt(QStringLiteral("Work"))));
}

TEST_F(TreeKeys, UpdateKeyRunsTheUpdateCommand)
{
    focus(tree());
    press(Qt::Key_F1);
    // Guards the access to the second entry, which is the address handed to the shell. Only the
    // start of that address is compared.
    ASSERT_EQ(m_log.size(), 2);
    EXPECT_TRUE(m_log.at(1).startsWith(QStringLiteral("openUrl http://")));
}

} // namespace
