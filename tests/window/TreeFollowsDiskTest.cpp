/*
 * Changes files behind the open window and checks that the tree catches up. Most tests call
 * openLibrary(), which arranges expanded folders, a current note and a scroll position, then alter
 * the disk and wait with the event loop running. Three of them finish by comparing the window with
 * that arranged state. The last two tests cover the limits of watching: a folder too deep for a
 * plain path, and folders that have no watch.
 */
#include "WindowFixture.h"

#include "ui/window/TreeWatcher.h"

#include "support/DeepFolder.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QScrollBar>
#include <QToolButton>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Changes made by another program, with plain file-system calls, reach the tree without 刷新; what the user
// set up in the tree stays as it was.
class TreeFollowsDisk : public WindowTest {
protected:
    void openLibrary()
    {
        makeFolder("Many");
        // The numbers are padded to two digits, note 00.txt to note 59.txt, and the sixty rows
        // make the tree taller than its view.
        for (int n = 0; n < 60; ++n)
            writeFile(QStringLiteral("Many/note %1.txt").arg(n, 2, 10, QLatin1Char('0')), "many");
        writeFile("Work/a.txt", "alpha");
        writeFile("Work/c.txt", "gamma");
        writeFile("Work/Old/o.txt", "old");
        writeFile("Zed/z.txt", "zed");
        openWindow();
        m_tester = std::make_unique<QAbstractItemModelTester>(tree()->model(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        tree()->expand(nodeAt("Many"));
        tree()->expand(nodeAt("Work"));
        clickNode("Zed/z.txt");
        ASSERT_EQ(editor()->text(), "zed");
        // Scrolling comes after the click, because clickNode() scrolls to its node and would
        // change the position. The value is read back, so m_scroll holds what the bar really took.
        tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum() / 2);
        m_scroll = tree()->verticalScrollBar()->value();
        ASSERT_GT(m_scroll, 0) << "the tree must be tall enough to scroll";
    }

    // An unknown folder gives an invalid parent, which means the top level in a model, so the
    // library's own rows are listed then.
    QStringList childNames(const QString &folder) const
    {
        QStringList names;
        const QModelIndex parent = nodeAt(folder);
        for (int row = 0; row < tree()->model()->rowCount(parent); ++row)
            names << tree()->model()->index(row, 0, parent).data().toString();
        return names;
    }

    // Events are processed during the wait, so news of disk changes can arrive; after 3 seconds
    // without success the result is false.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 3000); }

    // What a user set up: the open folders, the current note in the tree and the editor, the scroll position.
    void expectUntouched()
    {
        EXPECT_TRUE(tree()->isExpanded(nodeAt("Many")));
        EXPECT_TRUE(tree()->isExpanded(nodeAt("Work")));
        EXPECT_EQ(m_form->currentPath(), root() + "Zed/z.txt");
        EXPECT_EQ(tree()->currentIndex(), nodeAt("Zed/z.txt"));
        EXPECT_EQ(tree()->selectionModel()->selectedIndexes(), QModelIndexList{nodeAt("Zed/z.txt")});
        EXPECT_EQ(editor()->text(), "zed");
        EXPECT_EQ(tree()->verticalScrollBar()->value(), m_scroll);
    }

    // As a member of the derived fixture it is destroyed before m_form, whose model it watches.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    int m_scroll = 0;
};

TEST_F(TreeFollowsDisk, NoteAddedOutsideAppearsInItsPlace)
{
    openLibrary();
    writeFile("Work/b.txt", "beta");
    ASSERT_TRUE(waitFor([this] { return nodeAt("Work/b.txt").isValid(); }));
    EXPECT_EQ(childNames("Work"), QStringList({"a.txt", "b.txt", "c.txt", "Old"}));
    // This has to come before the search, which moves the current node to b.txt.
    expectUntouched();

    // The name search finds the new name.
    searchBox()->setFocus();
    searchBox()->setEditText("b.txt");
    QTest::keyClick(searchBox(), Qt::Key_Return);
    EXPECT_EQ(tree()->currentIndex(), nodeAt("Work/b.txt"));
}

TEST_F(TreeFollowsDisk, NoteAndFolderRemovedOutsideVanish)
{
    openLibrary();
    ASSERT_EQ(std::remove(QFile::encodeName(root() + "Work/c.txt").constData()), 0);
    ASSERT_TRUE(QDir(root() + "Work/Old").removeRecursively());
    // Waiting for the exact list covers both removals, even if the tree learns of them one after
    // the other.
    ASSERT_TRUE(waitFor([this] { return childNames("Work") == QStringList({"a.txt"}); }));
    expectUntouched();
}

TEST_F(TreeFollowsDisk, FolderAddedOutsideComesWithItsContentAndIsFollowedToo)
{
    openLibrary();
    writeFile("Work/New/Sub/deep.txt", "deep");
    ASSERT_TRUE(waitFor([this] { return nodeAt("Work/New/Sub/deep.txt").isValid(); }));
    // Written only once deep.txt shows, so this note can appear only if the newly added folder is
    // itself being followed.
    writeFile("Work/New/Sub/deeper.txt", "deeper");
    ASSERT_TRUE(waitFor([this] { return nodeAt("Work/New/Sub/deeper.txt").isValid(); }));
    EXPECT_EQ(childNames("Work/New/Sub"), QStringList({"deep.txt", "deeper.txt"}));
    expectUntouched();
}

// A folder deeper than PATH_MAX is watched too, through a descriptor, so a note another program adds there
// shows without the window being activated.
TEST_F(TreeFollowsDisk, ANoteAddedInAFolderDeeperThanPathMaxShows)
{
    const DeepFolder chain(root(), 18);
    openWindow();
    const QString deep = chain.relative();
    tree()->expandAll();
    ASSERT_TRUE(nodeAt(deep).isValid());
    // With no folder left unwatched, the new note must arrive through a watch and not through the
    // listing done on activation.
    ASSERT_EQ(m_form->findChild<ui::TreeWatcher *>()->unwatchedCount(), 0u);

    // The system refuses a path longer than PATH_MAX in one call, so the parent folder is opened
    // first and the note is created relative to its descriptor.
    const base::ParentFolder folder = base::openParentFolder(base::encodeFileName(root() + deep + "/new.txt"));
    ASSERT_TRUE(folder.folder.valid()) << folder.error;
    const int fd = ::openat(folder.folder.get(), "new.txt", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::close(fd), 0);

    EXPECT_TRUE(waitFor([&] { return nodeAt(deep + "/new.txt").isValid(); }));
    ASSERT_EQ(::unlinkat(folder.folder.get(), "new.txt", 0), 0); // the chain removes only its own folders
}

TEST_F(TreeFollowsDisk, FoldersWithoutAWatchAreListedWhenTheWindowIsActivated)
{
    openLibrary();
    auto *watcher = m_form->findChild<ui::TreeWatcher *>();
    ASSERT_NE(watcher, nullptr);
    watcher->setWatchLimit(1);                                // the library folder only
    m_form->findChild<QToolButton *>("ToolButton3")->click(); // 刷新 watches the rebuilt tree afresh
    ASSERT_GT(watcher->unwatchedCount(), 0u);

    writeFile("Zed/y.txt", "why");
    QEvent activate(QEvent::WindowActivate);
    // The event is delivered directly and no wait follows, so the listing must be complete when
    // the handler returns.
    QCoreApplication::sendEvent(m_form.get(), &activate);
    EXPECT_EQ(childNames("Zed"), QStringList({"y.txt", "z.txt"}));
}

} // namespace
