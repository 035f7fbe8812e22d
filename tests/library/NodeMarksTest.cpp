#include "library/LibraryScan.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/NodeMarks.h"
#include "support/Printers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace library;
using namespace testsupport;

namespace {

using testsupport::PrintTo;

TEST(CollectNodePaths, EntryIBelongsToNodeI)
{
    LibraryTree tree;
    const NodeIndex work = tree.append(NoNode, u"Work", NodeKind::Folder);
    tree.append(work, u"a.txt", NodeKind::Note);
    tree.append(tree.append(work, u"Sub", NodeKind::Folder), u"b.txt", NodeKind::Note);
    tree.append(NoNode, u"c.txt", NodeKind::Note);
    const PathList expected{"/lib/Data/Work", "/lib/Data/Work/a.txt", "/lib/Data/Work/Sub", "/lib/Data/Work/Sub/b.txt",
                            "/lib/Data/c.txt"};
    EXPECT_EQ(CollectNodePaths(tree, "/lib/Data/"), expected);
    EXPECT_EQ(CollectNodePaths(tree, "/lib/Data"), expected);
    EXPECT_TRUE(CollectNodePaths(LibraryTree(), "/lib/Data/").isEmpty());
}

TEST(AttachmentFolderOf, CutsTheLastNameAtItsLastDot)
{
    const std::vector<std::pair<QString, QString>> rows{
        {"/d/plan.txt", "/d/plan_Attachments"},      {"/d/a.b.txt", "/d/a.b_Attachments"},
        {"/d/Report.2", "/d/Report_Attachments"},    {"/d/x.txt", "/d/x_Attachments"},
        {"/d.v/Work", "/d.v/Work_Attachments"},      {"/d/Work_Attachments", "/d/Work_Attachments_Attachments"},
        {"/d/trailing.", "/d/trailing_Attachments"}, {"/d/计划.txt", "/d/计划_Attachments"},
    };
    for (const auto &[path, expected] : rows)
        EXPECT_EQ(AttachmentFolderOf(path), expected);
}

TEST(IsFolderEmpty, CountsEveryEntryAndTreatsTheUnlistableAsEmpty)
{
    LibraryFixture lib;
    lib.folder("empty");
    lib.file("hidden/.keep");
    lib.folder("nested/empty");
    lib.file("file");
    EXPECT_TRUE(IsFolderEmpty(lib.path("empty")));
    EXPECT_FALSE(IsFolderEmpty(lib.path("hidden")));
    EXPECT_FALSE(IsFolderEmpty(lib.path("nested")));
    EXPECT_TRUE(IsFolderEmpty(lib.path("missing")));
    EXPECT_TRUE(IsFolderEmpty(lib.path("file")));
}

TEST(HasAttachmentFolder, WantsAFolderOrALinkToOne)
{
    LibraryFixture lib;
    lib.folder("folder_Attachments");
    lib.folder("target");
    lib.link("linked_Attachments", "target");
    lib.file("file_Attachments");
    lib.link("broken_Attachments", "missing");
    EXPECT_TRUE(HasAttachmentFolder(lib.path("folder.txt")));
    EXPECT_TRUE(HasAttachmentFolder(lib.path("linked")));
    EXPECT_FALSE(HasAttachmentFolder(lib.path("file.txt")));
    EXPECT_FALSE(HasAttachmentFolder(lib.path("broken.txt")));
    EXPECT_FALSE(HasAttachmentFolder(lib.path("none.txt")));
}

struct MarkerRow {
    const char *name;
    std::function<void(const LibraryFixture &)> build;
    QStringList expected; // describeIcons rows
};

class Markers : public testing::TestWithParam<MarkerRow> {};

// The rebuild finds each icon from the folder listings alone; it must agree with the rule applied path by
// path with existence queries.
TEST_P(Markers, ListingsAndPathQueriesAgree)
{
    LibraryFixture lib;
    GetParam().build(lib);

    LibraryTree queried;
    ScanFolder(queried, lib.root(), NoNode, IncludeNotes::Yes);
    MarkNodeIcons(queried, CollectNodePaths(queried, lib.root()));
    EXPECT_EQ(describeIcons(queried), GetParam().expected);

    EXPECT_EQ(describeIcons(buildLibraryTree(lib.root())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Markers,
                         testing::Values(MarkerRow{"OneFile",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.file("plan_Attachments/scan.png");
                                                   },
                                                   {"plan.txt 2", "plan_Attachments/ 0"}},
                                         MarkerRow{"Empty",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.folder("plan_Attachments");
                                                   },
                                                   {"plan.txt 1", "plan_Attachments/ 0"}},
                                         MarkerRow{"OnlyAHiddenFile",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.file("plan_Attachments/.keep");
                                                   },
                                                   {"plan.txt 2", "plan_Attachments/ 0"}},
                                         MarkerRow{"OnlyAnEmptySubFolder",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.folder("plan_Attachments/sub");
                                                   },
                                                   {"plan.txt 2", "plan_Attachments/ 0", "plan_Attachments/sub/ 0"}},
                                         MarkerRow{"OnlySkippedContent",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.file("plan_Attachments/old_bak/x.txt");
                                                   },
                                                   {"plan.txt 2", "plan_Attachments/ 0"}},
                                         // A link to a folder the scan shows elsewhere marks by what that folder holds.
                                         MarkerRow{"LinkToAFilledFolder",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.file("Full/a.png");
                                                       lib.link("plan_Attachments", "Full");
                                                   },
                                                   {"Full/ 0", "plan.txt 2", "plan_Attachments/ 0"}},
                                         MarkerRow{"LinkToAnEmptyFolder",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.folder("Empty");
                                                       lib.link("plan_Attachments", "Empty");
                                                   },
                                                   {"Empty/ 0", "plan.txt 1", "plan_Attachments/ 0"}},
                                         MarkerRow{"AFileOfThatName",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.file("plan_Attachments", "x");
                                                   },
                                                   {"plan.txt 1"}},
                                         MarkerRow{"FolderWithAttachments",
                                                   [](auto &lib) {
                                                       lib.folder("Work");
                                                       lib.file("Work_Attachments/a.png");
                                                   },
                                                   {"Work/ 2", "Work_Attachments/ 0"}},
                                         MarkerRow{"AttachmentsOfAttachments",
                                                   [](auto &lib) {
                                                       lib.folder("Work_Attachments");
                                                       lib.file("Work_Attachments_Attachments/a");
                                                   },
                                                   {"Work_Attachments/ 2", "Work_Attachments_Attachments/ 0"}},
                                         MarkerRow{"NoteAndFolderShare",
                                                   [](auto &lib) {
                                                       lib.file("plan.txt");
                                                       lib.folder("plan");
                                                       lib.file("plan_Attachments/a");
                                                   },
                                                   {"plan/ 2", "plan.txt 2", "plan_Attachments/ 0"}},
                                         MarkerRow{"CutAtTheLastDot",
                                                   [](auto &lib) {
                                                       lib.file("a.b.txt");
                                                       lib.file("a.txt");
                                                       lib.file("a.b_Attachments/x");
                                                       lib.folder("Report.2");
                                                       lib.file("Report_Attachments/x");
                                                       lib.folder("x.txt");
                                                       lib.file("x_Attachments/x");
                                                   },
                                                   {"a.b.txt 2", "a.b_Attachments/ 0", "a.txt 1", "Report.2/ 2",
                                                    "Report_Attachments/ 0", "x.txt/ 2", "x_Attachments/ 0"}},
                                         MarkerRow{"Linked",
                                                   [](auto &lib) {
                                                       lib.file("Full/x");
                                                       lib.folder("Hollow");
                                                       lib.file("a.txt");
                                                       lib.link("a_Attachments", "Full");
                                                       lib.file("b.txt");
                                                       lib.link("b_Attachments", "Hollow");
                                                       lib.file("c.txt");
                                                       lib.link("c_Attachments", "missing");
                                                   },
                                                   {"a.txt 2", "a_Attachments/ 0", "b.txt 1", "b_Attachments/ 0",
                                                    "c.txt 1", "Full/ 0", "Hollow/ 0"}},
                                         MarkerRow{"LinkBackToAnAncestor",
                                                   [](auto &lib) {
                                                       lib.file("Work/plan.txt");
                                                       lib.link("Work/plan_Attachments", "..");
                                                   },
                                                   {"Work/ 0", "Work/plan.txt 2", "Work/plan_Attachments/ 0"}},
                                         MarkerRow{"BrokenNoteLink",
                                                   [](auto &lib) {
                                                       lib.link("gone.txt", "missing.txt");
                                                       lib.link("lost.txt", "missing.txt");
                                                       lib.file("lost_Attachments/x");
                                                   },
                                                   {"gone.txt 0", "lost.txt 2", "lost_Attachments/ 0"}},
                                         MarkerRow{"Deeper",
                                                   [](auto &lib) {
                                                       lib.file("Work/Sub/n.txt");
                                                       lib.file("Work/Sub/n_Attachments/x");
                                                   },
                                                   {"Work/ 0", "Work/Sub/ 0", "Work/Sub/n.txt 2",
                                                    "Work/Sub/n_Attachments/ 0"}}),
                         testsupport::RowName());

TEST(MarkNodeIcons, ANodeGoneSinceTheScanKeepsItsIcon)
{
    LibraryFixture lib;
    lib.file("gone.txt");
    lib.file("marked.txt");
    lib.file("marked_Attachments/x");
    LibraryTree tree;
    ScanFolder(tree, lib.root(), NoNode, IncludeNotes::Yes);
    const PathList paths = CollectNodePaths(tree, lib.root());
    ASSERT_TRUE(QFile::remove(lib.path("gone.txt")));
    ASSERT_TRUE(QFile::remove(lib.path("marked.txt")));
    MarkNodeIcons(tree, paths);
    EXPECT_EQ(describeIcons(tree), QStringList({"gone.txt 0", "marked.txt 2", "marked_Attachments/ 0"}));

    tree.setIcon(0, NodeIcon::Note);
    MarkNodeIcons(tree, paths);
    EXPECT_EQ(tree.icon(0), NodeIcon::Note);
}

TEST(BuildLibraryTree, MissingLibraryGivesAnEmptyTree)
{
    LibraryFixture lib;
    EXPECT_TRUE(buildLibraryTree(lib.path("Data/")).isEmpty());
    EXPECT_TRUE(buildLibraryTree(lib.root()).isEmpty());
}

} // namespace
