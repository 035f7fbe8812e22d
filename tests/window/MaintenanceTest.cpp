#include "WindowFixture.h"

#include <QMenu>

namespace {

using testsupport::ByteOrderMark;
using testsupport::ok;

// The commands as the user reaches them: a click in the tree, then a popup item, with scripted boxes.
class Maintenance : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Work/plan.txt"), ByteOrderMark + "plan");
        writeFile(QStringLiteral("Work/other.txt"), ByteOrderMark + "other");
        makeFolder(QStringLiteral("Empty"));
        openWindow();
    }
    QString selectedName() const
    {
        const QModelIndexList selected = tree()->selectionModel()->selectedRows();
        return selected.size() == 1 ? selected.first().data().toString() : QString();
    }
};

TEST_F(Maintenance, NewNoteIsCreatedSelectedAndTheEditorEmptied)
{
    clickNode(QStringLiteral("Work/plan.txt"));
    clickNode(QStringLiteral("Work"));
    m_dialogs->script({ok(QStringLiteral("日记"))});
    item("XT1")->trigger();
    EXPECT_EQ(readFile(QStringLiteral("Work/日记.txt")), ByteOrderMark);
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("ask 请输入新建TXT名称 | TXT名称： | "),
                                  QStringLiteral("message 创建TXT成功")}));
    EXPECT_EQ(selectedName(), QStringLiteral("日记.txt"));
    EXPECT_EQ(searchBox()->currentText(), QStringLiteral("日记.txt"));
    EXPECT_EQ(editor()->text(), QString());
    EXPECT_EQ(m_form->currentPath(), QString());
    // The new note is read by a click on the empty area, which handles the selected node.
    clickEmptyTreeArea();
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/日记.txt"));
    EXPECT_FALSE(editor()->isReadOnly());
}

TEST_F(Maintenance, NewTopLevelFolderWorksFromAnEmptyStart)
{
    m_dialogs->script({ok(QStringLiteral("Archive"))});
    item("N13")->trigger();
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Archive")).isDir());
    EXPECT_EQ(m_log.last(), QStringLiteral("message 创建成功") + root() + QStringLiteral("Archive"));
    EXPECT_TRUE(nodeAt(QStringLiteral("Archive")).isValid());
}

TEST_F(Maintenance, RenameNoteMovesItAndSelectsTheNewName)
{
    clickNode(QStringLiteral("Work/plan.txt"));
    m_dialogs->script({ok(QStringLiteral("计划"))});
    item("N2")->trigger();
    EXPECT_EQ(readFile(QStringLiteral("Work/计划.txt")), ByteOrderMark + "plan");
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("Work/plan.txt")));
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("ask 请输入新目录名称 | 目录名称： | plan"),
                                  QStringLiteral("message 修改成功")}));
    EXPECT_EQ(selectedName(), QStringLiteral("计划.txt"));
    EXPECT_EQ(searchBox()->currentText(), QStringLiteral("查询..."));
    // The editor keeps the text but no longer writes it anywhere.
    typeInEditor(QStringLiteral("X"));
    EXPECT_EQ(readFile(QStringLiteral("Work/计划.txt")), ByteOrderMark + "plan");
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("Work/plan.txt")));
}

TEST_F(Maintenance, RenameFolderIsReachableFromTheFolderClick)
{
    clickNode(QStringLiteral("Empty"));
    ASSERT_TRUE(item("N1")->isEnabled());
    m_dialogs->script({ok(QStringLiteral("Full"))});
    item("N1")->trigger();
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Full")).isDir());
    EXPECT_EQ(selectedName(), QStringLiteral("Full"));
    EXPECT_EQ(searchBox()->currentText(), QStringLiteral("查询..."));
}

TEST_F(Maintenance, DeleteNoteKeepsADatedBackupAndRefreshes)
{
    clickNode(QStringLiteral("Work/plan.txt"));
    m_dialogs->script({}, {true});
    item("N5")->trigger();
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("Work/plan.txt")));
    EXPECT_EQ(readFile(QStringLiteral("_bak/20240307删除_plan.txt")), ByteOrderMark + "plan");
    EXPECT_EQ(m_log, QStringList{QStringLiteral("confirm 确认要删除该文件吗？")});
    EXPECT_FALSE(nodeAt(QStringLiteral("Work/plan.txt")).isValid());
    EXPECT_EQ(m_form->currentPath(), QString());
}

TEST_F(Maintenance, DeleteFolderRemovesOnlyAnEmptyOne)
{
    clickNode(QStringLiteral("Work"));
    m_dialogs->script({}, {true});
    item("N6")->trigger();
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("Work")).isDir());
    EXPECT_EQ(m_log.last(), QStringLiteral("message 删除空目录失败"));

    clickNode(QStringLiteral("Empty"));
    m_dialogs->script({}, {true});
    item("N6")->trigger();
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Empty")));
    EXPECT_EQ(m_log.last(), QStringLiteral("message 删除目录成功"));
    EXPECT_FALSE(nodeAt(QStringLiteral("Empty")).isValid());
}

// A right click on a row makes it the node the popup's commands act on.
TEST_F(Maintenance, HandOffsGetTheRightClickedNodeNotTheLastLeftClickedOne)
{
    clickNode(QStringLiteral("Work/plan.txt"));
    clickNode(QStringLiteral("Work/other.txt"), Qt::RightButton);
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/other.txt"));
    item("N4")->trigger();
    item("N3")->trigger();
    clickNode(QStringLiteral("Work"));
    item("N18")->trigger();
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("showInFileManager ") + root() + QStringLiteral("Work/other.txt"),
                                  QStringLiteral("openInTextEditor ") + root() + QStringLiteral("Work/other.txt"),
                                  QStringLiteral("openFolder ") + root() + QStringLiteral("Work")}));
}

TEST_F(Maintenance, UpdateFromTheMenuIsTheUpdateButton)
{
    item("N22")->trigger();
    m_form->ToolButton9Click();
    // Each shows the maker's contact, then opens the page.
    ASSERT_EQ(m_log.size(), 4);
    EXPECT_EQ(m_log.mid(0, 2), m_log.mid(2, 2));
    EXPECT_TRUE(m_log.at(0).startsWith(QStringLiteral("message ")));
    EXPECT_TRUE(m_log.at(1).startsWith(QStringLiteral("openUrl ")));
    EXPECT_TRUE(m_log.at(1).endsWith(QStringLiteral("/?v=quillmereApp1.02")));
}

TEST_F(Maintenance, ExitClosesTheWindow)
{
    item("N20")->trigger();
    EXPECT_FALSE(m_form->isVisible());
}

} // namespace
