#include "WindowFixture.h"

#include "support/Eventually.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

// A right click on a row is first a node click on that row, so the popup's commands act on the row under the
// pointer; a right click on empty space leaves the current node alone.
namespace {

using testsupport::ByteOrderMark;

class PointedNode : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Work/r1.txt"), ByteOrderMark + "first");
        writeFile(QStringLiteral("Work/r2.txt"), ByteOrderMark + "second");
        makeFolder(QStringLiteral("Empty"));
        openWindow();
    }
    void TearDown() override
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    QMenu *popup() const { return find<QMenu>("PopupMenu1"); }

    // As the platform delivers a right click: the press, the context menu request at the same point (X11
    // sends it on the press), the release.
    void rightClickAt(const QPoint &point)
    {
        QWidget *viewport = tree()->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, point);
        QContextMenuEvent request(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &request);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, point);
    }
    void rightClickNode(const QString &relative)
    {
        const QModelIndex index = nodeAt(relative);
        ASSERT_TRUE(index.isValid()) << relative.toStdString();
        tree()->scrollTo(index);
        rightClickAt(tree()->visualRect(index).center());
    }

    // The popup that the right click opened, as the user sees it.
    QMenu *openedPopup()
    {
        EXPECT_EVENTUALLY_TRUE(popup()->isVisible());
        return popup()->isVisible() ? popup() : nullptr;
    }

    void chooseFromPopup(const char *itemName)
    {
        QMenu *menu = openedPopup();
        ASSERT_NE(menu, nullptr);
        QAction *chosen = item(itemName);
        ASSERT_TRUE(chosen->isEnabled()) << itemName;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }
};

TEST_F(PointedNode, DeleteActsOnTheRightClickedNoteNotTheLastLeftClickedOne)
{
    clickNode(QStringLiteral("Work/r1.txt"));
    rightClickNode(QStringLiteral("Work/r2.txt"));
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/r2.txt"));
    EXPECT_EQ(editor()->text(), QStringLiteral("second"));
    EXPECT_EQ(status(1), root() + QStringLiteral("Work/r2.txt"));

    m_dialogs->script({}, {true});
    chooseFromPopup("N5");
    EXPECT_EVENTUALLY_TRUE(!QFile::exists(root() + QStringLiteral("Work/r2.txt")));
    EXPECT_EQ(readFile(QStringLiteral("_bak/20240307删除_r2.txt")), ByteOrderMark + "second");
    EXPECT_EQ(readFile(QStringLiteral("Work/r1.txt")), ByteOrderMark + "first");
    EXPECT_EQ(m_log, QStringList{QStringLiteral("confirm 确认要删除该文件吗？")});
}

TEST_F(PointedNode, RightClickOnAFolderWhileANoteIsCurrentOffersTheFolderCommands)
{
    clickNode(QStringLiteral("Work/r1.txt"));
    rightClickNode(QStringLiteral("Empty"));
    ASSERT_NE(openedPopup(), nullptr);
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Empty"));
    for (const char *folderItem : {"N1", "N6", "N10", "N13", "XT1", "N18"})
        EXPECT_TRUE(item(folderItem)->isEnabled()) << folderItem;
    for (const char *noteItem : {"N2", "N3", "N4", "N5"})
        EXPECT_FALSE(item(noteItem)->isEnabled()) << noteItem;
    // The editor no longer belongs to a note, so nothing typed reaches r1.txt.
    EXPECT_TRUE(editor()->isReadOnly());
}

TEST_F(PointedNode, RightClickOnEmptySpaceKeepsTheCurrentNote)
{
    clickNode(QStringLiteral("Work/r1.txt"));
    rightClickAt(QPoint(20, tree()->viewport()->height() - 5));
    ASSERT_NE(openedPopup(), nullptr);
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/r1.txt"));
    EXPECT_EQ(tree()->currentIndex(), nodeAt(QStringLiteral("Work/r1.txt")));
    EXPECT_TRUE(item("N5")->isEnabled());
}

// Among several selected rows, the right-clicked one alone is the one the commands act on.
TEST_F(PointedNode, RightClickLeavesOnlyThePointedRowSelected)
{
    clickNode(QStringLiteral("Work/r1.txt"));
    const QModelIndex r2 = nodeAt(QStringLiteral("Work/r2.txt"));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, tree()->visualRect(r2).center());
    ASSERT_EQ(tree()->selectionModel()->selectedRows().size(), 2);
    rightClickNode(QStringLiteral("Work/r1.txt"));
    EXPECT_EQ(tree()->selectionModel()->selectedRows(), QModelIndexList{nodeAt(QStringLiteral("Work/r1.txt"))});
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/r1.txt"));
}

} // namespace
