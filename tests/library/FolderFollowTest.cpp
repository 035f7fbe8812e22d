/*
 * Checks that a library tree built earlier can be brought up to date after its folders change on
 * disk. Each table case makes a library, scans it, changes the files and lets followFolder edit
 * the old tree while a StepLog listens. The log writes down each step and, after rows are removed
 * or inserted, walks the whole tree, so a wrong state halfway through fails even if the end is
 * right. The result is then compared with a fresh scan. The last test edits a tree directly,
 * without followFolder.
 */
#include "library/FolderFollow.h"
#include "library/LibraryScan.h"
#include "library/TreeSearch.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include "base/FileNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace library;
using namespace Qt::StringLiterals;

namespace {

using testsupport::PrintTo;

// Every way the tree can be read agrees with its pre-order: children listed by position name their parent and
// their row, the first child follows its parent, and a walk over the children visits 0, 1, 2... in turn.
void expectConsistent(const LibraryTree &tree)
{
    // The number the next visited node must have. Both loops share it, so it runs on across
    // top-level entries.
    NodeIndex expected = 0;
    // A std::function because the lambda calls itself. A failed ASSERT leaves only the current
    // call; its callers go on with their next rows.
    const std::function<void(NodeIndex)> visit = [&](NodeIndex node) {
        ASSERT_EQ(node, expected) << "out of pre-order";
        ++expected;
        for (std::int32_t row = 0; row < tree.childCount(node); ++row) {
            const NodeIndex child = tree.child(node, row);
            ASSERT_EQ(tree.parent(child), node) << tree.relativePath(child).toStdString();
            ASSERT_EQ(tree.row(child), row) << tree.relativePath(child).toStdString();
            visit(child);
        }
    };
    // Top-level nodes have no parent node to ask for children, so they are read through topLevel
    // and must report NoNode as their parent.
    for (std::int32_t row = 0; row < tree.topLevelCount(); ++row) {
        ASSERT_EQ(tree.parent(tree.topLevel(row)), NoNode);
        ASSERT_EQ(tree.row(tree.topLevel(row)), row);
        visit(tree.topLevel(row));
    }
    // Catches nodes that no walk reaches: they would leave the count below the tree's size.
    EXPECT_EQ(expected, tree.size());
}

// The steps as the rows of a model see them: "remove Work/ 1+1" (parent, first row, count), "insert Work/ 0+2",
// "icon Work/a.txt". Each step's node numbers are checked against the tree as it is before and after.
class StepLog : public FolderFollower {
public:
    // Keeps a reference, not a copy: the log has to see the very tree that is being edited, and
    // that tree must outlive it.
    explicit StepLog(const LibraryTree &tree)
        : m_tree(tree)
    {}
    QStringList steps;

    void aboutToRemove(NodeIndex parent, std::int32_t row, std::int32_t count) override
    {
        // Kept for removed(), which runs when the old size is gone. The row count can't replace
        // it: one removed row may be a folder that takes its descendants along.
        m_sizeBefore = m_tree.size();
        // Rows are those of the tree at this moment, with the earlier steps already applied.
        steps << u"remove %1 %2+%3"_s.arg(parentName(parent)).arg(row).arg(count);
    }
    void removed(NodeIndex, NodeIndex first, NodeIndex removed) override
    {
        EXPECT_EQ(m_tree.size(), m_sizeBefore - removed);
        EXPECT_GE(first, 0);
        expectConsistent(m_tree);
    }
    void aboutToInsert(NodeIndex parent, std::int32_t row, std::int32_t count) override
    {
        m_sizeBefore = m_tree.size();
        // inserted() is told the first new node but not its row, so the row is remembered to check
        // that the two belong together.
        m_insertRow = row;
        steps << u"insert %1 %2+%3"_s.arg(parentName(parent)).arg(row).arg(count);
    }
    void inserted(NodeIndex parent, NodeIndex first, NodeIndex added) override
    {
        EXPECT_EQ(m_tree.size(), m_sizeBefore + added);
        // An insertion at the top level has NoNode as its parent, which has no children to index,
        // so the row is looked up among the top-level entries.
        const NodeIndex atRow = parent == NoNode ? m_tree.topLevel(m_insertRow) : m_tree.child(parent, m_insertRow);
        EXPECT_EQ(first, atRow);
        expectConsistent(m_tree);
    }
    // A single call with no before and after: no rows move, so there is no size to compare.
    void iconChanged(NodeIndex node) override { steps << u"icon "_s + m_tree.relativePath(node); }

private:
    QString parentName(NodeIndex parent) const
    {
        // The top level is written "/", and a folder ends in a slash, as in "Work/".
        return parent == NoNode ? u"/"_s : m_tree.relativePath(parent) + u'/';
    }

    const LibraryTree &m_tree;
    NodeIndex m_sizeBefore = 0;
    std::int32_t m_insertRow = 0;
};

struct FollowCase {
    const char *name;
    QStringList before;                                 // as LibraryFixture::make takes them
    // Runs after the tree is built, so the tree still shows the library as it was in before.
    std::function<void(const LibraryFixture &)> change; // what another program does
    QString folder;                                     // the folder followed, relative; "" for the library
    QStringList steps;
};

void removeFile(const LibraryFixture &lib, const QString &relative)
{
    // The ASSERT ends only this helper: a failed removal marks the test as failed, but the calling
    // change carries on.
    ASSERT_EQ(std::remove(base::encodeFileName(lib.path(relative)).constData()), 0) << relative.toStdString();
}

void moveEntry(const LibraryFixture &lib, const QString &from, const QString &to)
{
    ASSERT_EQ(
        std::rename(base::encodeFileName(lib.path(from)).constData(), base::encodeFileName(lib.path(to)).constData()),
        0);
}

class FollowFolder : public ::testing::TestWithParam<FollowCase> {};

// The followed tree is the one a whole scan of the changed library gives, reached in the steps listed.
TEST_P(FollowFolder, EndsAsAWholeScanWithOnlyTheSteps)
{
    const FollowCase &row = GetParam();
    LibraryFixture lib;
    lib.make(row.before);
    LibraryTree tree = buildLibraryTree(lib.root());
    row.change(lib);

    // Node numbers hold only until the tree is edited, so the folder is looked up just before it
    // is followed.
    const NodeIndex folder = row.folder.isEmpty() ? NoNode : findNodeAt(tree, row.folder);
    // NoNode means the library itself here but also a failed lookup. For a named folder it must be
    // ruled out, or the top level would be followed in its place.
    ASSERT_TRUE(row.folder.isEmpty() || folder != NoNode);
    StepLog log(tree);
    followFolder(tree, folder, lib.path(row.folder), log);

    EXPECT_EQ(log.steps, row.steps);
    EXPECT_EQ(describeIcons(tree), describeIcons(buildLibraryTree(lib.root())));
    expectConsistent(tree);
}

// Steps are compared in order, so each list also fixes the sequence: note_renamed removes row 0
// first, and c.txt then goes in at row 1, behind b.txt. In non_utf8_name the new name holds a lone
// surrogate where the present one holds U+FFFD; one insertion and no removal is expected, so the
// two must count as different names.
const FollowCase followCases[] = {
    {"note_added",
     {"Work/", "Work/a.txt", "Work/c.txt", "Zed/", "Zed/z.txt"},
     [](const LibraryFixture &lib) { lib.file("Work/b.txt"); },
     "Work",
     {"insert Work/ 1+1"}},
    {"note_removed",
     {"Work/", "Work/a.txt", "Work/b.txt", "Work/c.txt", "Zed/", "Zed/z.txt"},
     [](const LibraryFixture &lib) { removeFile(lib, "Work/b.txt"); },
     "Work",
     {"remove Work/ 1+1"}},
    {"note_renamed",
     {"Work/", "Work/a.txt", "Work/b.txt", "Zed/z.txt"},
     [](const LibraryFixture &lib) { moveEntry(lib, "Work/a.txt", "Work/c.txt"); },
     "Work",
     {"remove Work/ 0+1", "insert Work/ 1+1"}},
    {"neighbours_added_in_one_step",
     {"Work/", "Work/a.txt", "Work/d.txt"},
     [](const LibraryFixture &lib) {
         // b.txt and c.txt land side by side and share one step at row 1. That makes a, b, c, d,
         // so e.txt goes in at row 4, not at row 2 as in the old tree.
         lib.file("Work/b.txt");
         lib.file("Work/c.txt");
         lib.file("Work/e.txt");
     },
     "Work",
     {"insert Work/ 1+2", "insert Work/ 4+1"}},
    {"folder_added_with_content",
     {"Work/", "Work/a.txt", "Work/z.txt", "Zed/z.txt"},
     [](const LibraryFixture &lib) {
         // However much New contains, it is one row under Work, so one step is expected. Its place
         // is between a.txt and z.txt: folders are sorted among the notes. What belongs inside it
         // is checked by the comparison with the fresh scan.
         lib.file("Work/New/Sub/deep.txt");
         lib.file("Work/New/n.txt");
         lib.file("Work/New/skip_files/s.txt");
         lib.folder("Work/New/n_Attachments/pic");
     },
     "Work",
     {"insert Work/ 1+1"}},
    {"folder_removed_with_content",
     {"Work/", "Work/Old/", "Work/Old/Sub/", "Work/Old/Sub/x.txt", "Work/Old/o.txt", "Work/p.txt", "Zed/z.txt"},
     [](const LibraryFixture &lib) { ASSERT_TRUE(QDir(lib.path("Work/Old")).removeRecursively()); },
     "Work",
     {"remove Work/ 0+1"}},
    {"top_level_folder_added",
     {"B/b.txt", "D/d.txt"},
     [](const LibraryFixture &lib) { lib.file("C/c.txt"); },
     "",
     {"insert / 1+1"}},
    {"attachment_folder_filled",
     {"Work/", "Work/a.txt", "Work/a_Attachments/", "Work/b.txt"},
     [](const LibraryFixture &lib) { lib.file("Work/a_Attachments/scan.png"); },
     "Work",
     {"icon Work/a.txt"}},
    {"attachment_folder_emptied",
     {"Work/", "Work/a.txt", "Work/a_Attachments/", "Work/a_Attachments/scan.png"},
     [](const LibraryFixture &lib) { removeFile(lib, "Work/a_Attachments/scan.png"); },
     "Work",
     {"icon Work/a.txt"}},
    {"attachment_folder_appears_filled",
     {"Work/", "Work/a.txt"},
     [](const LibraryFixture &lib) { lib.file("Work/a_Attachments/scan.png"); },
     "Work",
     {"icon Work/a.txt", "insert Work/ 1+1"}},
    {"skipped_names_ignored",
     {"Work/", "Work/a.txt"},
     [](const LibraryFixture &lib) {
         // None of these may cause a step: names that start with a dot, folders ending in _files
         // or _bak, and files whose ending is not exactly .txt in lower case.
         lib.file("Work/.hidden.txt");
         lib.file("Work/page_files/p.txt");
         lib.file("Work/old_bak/o.txt");
         lib.file("Work/readme.md");
         lib.file("Work/UPPER.TXT");
         lib.folder("Work/.git");
     },
     "Work",
     {}},
    {"non_utf8_name",
     {"Work/", "Work/a.txt", "Work/bad\uFFFD.txt"},
     [](const LibraryFixture &lib) { lib.file(u"Work/bad\xDCFF.txt"_s); },
     "Work",
     {"insert Work/ 1+1"}},
    {"note_becomes_folder",
     {"Work/", "Work/x.txt", "Work/y.txt"},
     [](const LibraryFixture &lib) {
         // The note has to go first, since a folder can't be made under a name that a file still
         // holds. The name stays the same but the kind changes, so a removal and an insertion are
         // expected rather than no step.
         removeFile(lib, "Work/x.txt");
         lib.file("Work/x.txt/inner.txt");
     },
     "Work",
     {"remove Work/ 0+1", "insert Work/ 0+1"}},
    {"nothing_changed", {"Work/", "Work/a.txt", "Work/Sub/s.txt"}, [](const LibraryFixture &) {}, "Work", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, FollowFolder, ::testing::ValuesIn(followCases), testsupport::RowName());

TEST(FollowFolder, LeavesTheChildrenOfAFolderThatCannotBeListed)
{
    LibraryFixture lib;
    lib.make({"Work/", "Work/a.txt", "Zed/z.txt"});
    LibraryTree tree = buildLibraryTree(lib.root());
    const QStringList before = describe(tree);
    // With Work itself gone, its listing fails, and that must not be taken for an empty folder:
    // a.txt would then be dropped from the tree.
    ASSERT_TRUE(QDir(lib.path("Work")).removeRecursively());
    StepLog log(tree);
    followFolder(tree, findNodeAt(tree, u"Work"), lib.path("Work"), log);
    EXPECT_EQ(log.steps, QStringList());
    EXPECT_EQ(describe(tree), before);
}

// Many edits leave waste behind that is reclaimed on the way; the tree must read the same afterwards.
TEST(LibraryTreeEdits, StayConsistentThroughManyEdits)
{
    LibraryFixture lib;
    lib.make({"A/", "A/a1.txt", "A/S/s.txt", "B/", "B/b1.txt", "B/b2.txt", "C/c.txt"});
    LibraryTree tree = buildLibraryTree(lib.root());
    const QStringList original = describe(tree);
    // A tree of its own to insert from: two top-level rows, New and x.txt, but four nodes. They
    // are appended in pre-order, a folder's notes before the next top-level entry.
    LibraryTree part;
    const NodeIndex folder = part.append(NoNode, u"New", NodeKind::Folder);
    part.append(folder, u"n1.txt", NodeKind::Note);
    part.append(folder, u"n2.txt", NodeKind::Note);
    part.append(NoNode, u"x.txt", NodeKind::Note);
    for (int round = 0; round < 3000; ++round) {
        const NodeIndex b = findNodeAt(tree, u"B");
        // Row 1 lies between b1.txt and b2.txt, so b2.txt and the nodes of C are behind the edit
        // in every round.
        ASSERT_NE(tree.insertChildren(b, 1, part), NoNode);
        // Takes out the same two rows, and the result counts nodes: New, n1.txt, n2.txt and x.txt
        // make 4. Each round therefore ends where it began.
        ASSERT_EQ(tree.removeChildren(b, 1, 2), 4);
    }
    expectConsistent(tree);
    EXPECT_EQ(describe(tree), original);
    EXPECT_EQ(tree.name(findNodeAt(tree, u"B/b2.txt")), u"b2.txt");
}

} // namespace
