#include "library/LibraryScan.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include "base/FileNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <stop_token>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace library;
using namespace Qt::StringLiterals;

namespace {

using testsupport::PrintTo;

// Passing NoNode as the parent makes the folder's entries top-level nodes. The scanned folder
// itself gets no node, so expected paths start below it.
LibraryTree scan(const QString &folder, IncludeNotes includeNotes = IncludeNotes::Yes)
{
    LibraryTree tree;
    ScanFolder(tree, folder, NoNode, includeNotes);
    return tree;
}

QStringList topLevelNames(const LibraryTree &tree)
{
    QStringList names;
    for (int row = 0; row < tree.topLevelCount(); ++row)
        names << tree.name(tree.topLevel(row)).toString();
    return names;
}

TEST(ScanFolder, KeepsFoldersAndNotesAndSkipsTheRest)
{
    // The suffix rules are case-sensitive: "old_bak" is dropped while "Old_BAK" stays, and "B.TXT"
    // is not a note. "Work_Attachments" stays as a folder, but the picture inside gets no node.
    LibraryFixture lib;
    lib.file("Work/plan.txt");
    lib.file("Work_Attachments/scan.png");
    lib.file("Work_files/w.txt");
    lib.file("_bak/20240101 a.txt");
    lib.file("old_bak/o.txt");
    lib.file("Old_BAK/o.txt");
    lib.file(".git/HEAD.txt");
    lib.folder("x.txt/Inner");
    lib.file("a.txt");
    lib.file("B.TXT");
    lib.file("c.md");
    lib.file(".a.txt");
    EXPECT_EQ(describe(scan(lib.root())), QStringList({"a.txt", "Old_BAK/", "Old_BAK/o.txt", "Work/", "Work/plan.txt",
                                                       "Work_Attachments/", "x.txt/", "x.txt/Inner/"}));
}

TEST(ScanFolder, SkipRulesApplyAtEveryDepth)
{
    // "_files" with nothing before it is a skipped name too, whereas "Deep_Files" differs in case
    // and is kept along with its note.
    LibraryFixture lib;
    lib.file("Work/Sub/keep.txt");
    lib.file("Work/Sub/Old_bak/n.txt");
    lib.file("Work/Sub/pics_files/n.txt");
    lib.file("Work/Sub/_files/n.txt");
    lib.file("Work/Sub/.n.txt");
    lib.file("Work/Sub/N.TXT");
    lib.file("Work/.cache/n.txt");
    lib.file("Work/Sub/Deep_Files/n.txt");
    EXPECT_EQ(describe(scan(lib.root())), QStringList({"Work/", "Work/Sub/", "Work/Sub/Deep_Files/",
                                                       "Work/Sub/Deep_Files/n.txt", "Work/Sub/keep.txt"}));
}

TEST(ScanFolder, WithoutNotesAddsFoldersOnly)
{
    LibraryFixture lib;
    lib.file("Work/a.txt");
    lib.file("Work/Sub/b.txt");
    lib.file("c.txt");
    EXPECT_EQ(describe(scan(lib.root(), IncludeNotes::No)), QStringList({"Work/", "Work/Sub/"}));
}

struct OrderRow {
    const char *name;
    QStringList entries; // a trailing "/" makes a folder
    // Names as topLevelNames() returns them, so a folder has no trailing "/" here although it has
    // one in entries.
    QStringList expected;
};

class SiblingOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(SiblingOrder, IsOrdinalOverUpperCasedCodeUnits)
{
    LibraryFixture lib;
    for (const QString &entry : GetParam().entries) {
        if (entry.endsWith(u'/'))
            lib.folder(entry);
        else
            lib.file(entry);
    }
    EXPECT_EQ(topLevelNames(scan(lib.root())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SiblingOrder,
    testing::Values(
        // "_" (0x5F) sorts after the upper-case letters, "." before the digits.
        OrderRow{
            "Punctuation", {"b.txt", "A/", "a_x/", "B2/", "_z/", "Z.txt"}, {"A", "a_x", "b.txt", "B2", "Z.txt", "_z"}},
        OrderRow{"CaseOnlyTiesByOwnUnits",
                 {"ab.txt", "Ab.txt", "AB.txt", "aB.txt/", "ABC/"},
                 {"AB.txt", "Ab.txt", "aB.txt", "ab.txt", "ABC"}},
        OrderRow{"DigitsAreNotNumbers", {"9.txt", "10.txt", "1.txt"}, {"1.txt", "10.txt", "9.txt"}},
        OrderRow{"LongCommonBeginnings",
                 {"meeting notes 2.txt", "meeting notes.txt", "Meeting notes.txt", "meeting notes 10.txt",
                  "Meeting Notes 1.txt"},
                 {"Meeting Notes 1.txt", "meeting notes 10.txt", "meeting notes 2.txt", "Meeting notes.txt",
                  "meeting notes.txt"}},
        // A byte that is not UTF-8 sorts as the U+FFFD it shows as, after U+FF5A; its twin with a real U+FFFD
        // follows it.
        OrderRow{"NotUtf8AsShown",
                 {u"bad\uFFFD.txt"_s, u"bad\xDCFF.txt"_s, "bad~.txt", "badｚ.txt", u"bad\xDC80/"_s},
                 {"bad~.txt", "badｚ.txt", u"bad\xDC80"_s, u"bad\xDCFF.txt"_s, u"bad\uFFFD.txt"_s}},
        // Code units, not code points: the surrogates of U+20000 (0xD840) come before U+FF5A.
        OrderRow{"BeyondAscii",
                 {"ｚ.txt", "𠀀.txt", "한국.txt", "日本.txt", "中文.txt", "ω.txt", "Ω.txt", "éa.txt", "ez.txt"},
                 {"ez.txt", "éa.txt", "Ω.txt", "ω.txt", "中文.txt", "日本.txt", "한국.txt", "𠀀.txt", "ｚ.txt"}}),
    testsupport::RowName());

// "bad\xff.txt" and "bad\xef\xbf\xbd.txt" both show as "bad�.txt"; each node still names its own file, also
// below a folder whose own name is not UTF-8.
TEST(ScanFolder, NotUtf8TwinsAreTwoNodesEachNamingItsOwnFile)
{
    LibraryFixture lib;
    // A lone unit U+DCxx stands for the raw byte xx, so U+DCFF is written to disk as the byte
    // 0xFF, while U+FFFD is written as its three UTF-8 bytes.
    const QStringList notes = {u"bad\xDCFF.txt"_s, u"bad\uFFFD.txt"_s, u"f\xDCFE/n.txt"_s, u"f\uFFFD/n.txt"_s};
    // Each note's content is its own encoded path, so reading a file back tells which of the twins
    // was opened.
    for (const QString &note : notes)
        lib.file(note, base::encodeFileName(note));
    const LibraryTree tree = scan(lib.root());
    EXPECT_EQ(describe(tree), QStringList({notes[0], notes[1], u"f\xDCFE/"_s, notes[2], u"f\uFFFD/"_s, notes[3]}));
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        if (tree.kind(node) != NodeKind::Note)
            continue;
        // The relative path must encode back to the exact bytes on disk. Had the bad byte become
        // U+FFFD in the tree, this would open the twin instead.
        const int fd = ::open(base::encodeFileName(lib.path(tree.relativePath(node))).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char bytes[64];
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        ::close(fd);
        EXPECT_EQ(QByteArray(bytes, got), base::encodeFileName(tree.relativePath(node)));
    }
}

TEST(ScanFolder, NamesKeepEveryCharacter)
{
    LibraryFixture lib;
    // A leading U+FEFF could be taken for a byte order mark and dropped in decoding; the name must
    // keep it. It sorts last because it is greater than the first unit of the Chinese name.
    const QString bom = QString(QChar(0xFEFF)) + QStringLiteral("bom.txt");
    lib.file(bom);
    lib.file("计划 2024 (草稿).txt");
    EXPECT_EQ(topLevelNames(scan(lib.root())), QStringList({"计划 2024 (草稿).txt", bom}));
}

TEST(ScanFolder, FolderLinkBackToAnAncestorIsShownOnceWithoutChildren)
{
    LibraryFixture lib;
    lib.file("Work/a.txt");
    // Link targets resolve from the folder that holds the link: Self leads to Work, Top to the
    // library and Up to Work. Following them would go round in circles, so they get nodes but no
    // children.
    lib.link("Work/Self", ".");
    lib.link("Work/Sub/Top", "../..");
    lib.link("Work/Sub/Up", "..");
    EXPECT_EQ(describe(scan(lib.root())),
              QStringList({"Work/", "Work/a.txt", "Work/Self/", "Work/Sub/", "Work/Sub/Top/", "Work/Sub/Up/"}));
}

TEST(ScanFolder, FolderLinksAreFollowedOnlyToFoldersTheScanWouldNotMeet)
{
    LibraryFixture lib;
    LibraryFixture outside;
    outside.file("x.txt");
    outside.file("Sub/y.txt");
    lib.file("Other/o.txt");
    lib.link("Work/Shared", "../Other");              // inside the library: Other shows the content
    lib.link("Work/shared.md", lib.path("Other"));    // a folder whatever its name
    lib.link("Work/Linked_bak", outside.path("Sub")); // still a skipped folder
    lib.link("Work/linked.txt", "../Other/o.txt");
    lib.link("Work/gone.txt", "missing.txt"); // leads nowhere, but is named like a note
    lib.link("Work/gone", "missing");
    // Mirror lies in Work and leads to Back, while Back/Work leads to Work. Both targets are met
    // as ordinary folders of the library, so neither link is followed and the circle never starts.
    lib.link("Work/Mirror", "../Back");
    lib.link("Back/Work", "../Work");
    // Outside the library: scanned under the first link the scan meets, the second shows without children.
    lib.link("Back/Elsewhere", outside.root());
    lib.link("Work/Outside", outside.root());
    EXPECT_EQ(describe(scan(lib.root())),
              QStringList({"Back/", "Back/Elsewhere/", "Back/Elsewhere/Sub/", "Back/Elsewhere/Sub/y.txt",
                           "Back/Elsewhere/x.txt", "Back/Work/", "Other/", "Other/o.txt", "Work/", "Work/gone.txt",
                           "Work/linked.txt", "Work/Mirror/", "Work/Outside/", "Work/Shared/", "Work/shared.md/"}));
}

TEST(ScanFolder, LinkToAHiddenOrSkippedFolderOfTheLibraryShowsItsContent)
{
    LibraryFixture lib;
    lib.file(".hidden/h.txt");
    lib.file("Old_bak/b.txt");
    // The skip rules judge the link's own name. The ordinary scan does not enter .hidden or
    // Old_bak, so following these links shows no content twice.
    lib.link("Work/Hidden", "../.hidden");
    lib.link("Work/Old", "../Old_bak");
    EXPECT_EQ(describe(scan(lib.root())),
              QStringList({"Work/", "Work/Hidden/", "Work/Hidden/h.txt", "Work/Old/", "Work/Old/b.txt"}));
}

// Folders d0 ... d29, each holding two links to the next: followed blindly, 2^30 folders.
void makeLinkWeb(const LibraryFixture &at, const QString &under)
{
    for (int i = 0; i < 30; ++i) {
        const QString folder = under + QStringLiteral("d%1/").arg(i);
        at.folder(folder);
        if (i + 1 < 30) {
            // The target is relative to the folder, so "../d1" in d0 names its sibling wherever
            // the web is built. The last folder, d29, gets no links, which ends the web.
            at.link(folder + "a", QStringLiteral("../d%1").arg(i + 1));
            at.link(folder + "b", QStringLiteral("../d%1").arg(i + 1));
        }
    }
}

TEST(ScanFolder, LinkWebInsideTheLibraryGivesEachFolderOnce)
{
    LibraryFixture lib;
    makeLinkWeb(lib, "");
    int visits = 0;
    LibraryTree tree;
    ScanFolder(tree, lib.root(), NoNode, IncludeNotes::Yes, [&visits] { ++visits; });
    EXPECT_EQ(visits, 31); // the library and its thirty folders
    // Thirty real folders plus two links in each of d0 to d28 make 88 nodes. The links have no
    // children, since their targets are met anyway as ordinary folders.
    EXPECT_EQ(tree.size(), 30 + 2 * 29);
    EXPECT_EQ(describe(tree).mid(0, 4), QStringList({"d0/", "d0/a/", "d0/b/", "d1/"}));
}

TEST(ScanFolder, LinkWebOutsideTheLibraryIsScannedOnceUnderItsFirstLink)
{
    LibraryFixture lib;
    LibraryFixture outside;
    makeLinkWeb(outside, "");
    lib.link("Web", outside.path("d0"));
    int visits = 0;
    LibraryTree tree;
    ScanFolder(tree, lib.root(), NoNode, IncludeNotes::Yes, [&visits] { ++visits; });
    EXPECT_EQ(visits, 31);
    // Web, then each level's "a" (scanned) and "b" (already scanned); the last folder holds no links.
    EXPECT_EQ(tree.size(), 1 + 2 * 29);
    EXPECT_EQ(describe(tree).mid(0, 4), QStringList({"Web/", "Web/a/", "Web/a/a/", "Web/a/a/a/"}));
    // Node 0 is Web and its second child is "b". It leads to d1, whose content already hangs below
    // "a", because the scan finishes "a" with everything under it before turning to "b".
    EXPECT_EQ(tree.name(tree.child(0, 1)), u"b");
    EXPECT_EQ(tree.childCount(tree.child(0, 1)), 0);
}

// Every folder of /sys is reached through many links; followed blindly, the scan never ends.
TEST(ScanFolder, LinkToTheSystemFolderOfDevicesEnds)
{
    if (::access("/sys/devices", R_OK) != 0)
        GTEST_SKIP() << "no /sys here";
    LibraryFixture lib;
    lib.file("a.txt");
    lib.link("sys", "/sys");
    int visits = 0;
    LibraryTree tree;
    ScanFolder(tree, lib.root(), NoNode, IncludeNotes::Yes, [&visits] { ++visits; });
    EXPECT_EQ(tree.name(0), u"a.txt");
    EXPECT_EQ(tree.name(1), u"sys");
    EXPECT_EQ(tree.kind(1), NodeKind::Folder);
    // visits also counts the library, which has no node, but a.txt is a node that is not visited.
    // With n folders scanned below the library, visits is n + 1 and the tree has at least n + 1
    // nodes.
    EXPECT_LE(visits, tree.size()); // every folder scanned has a node of its own
}

// Built and removed relative to each folder's descriptor, as the path soon outgrows what a path-based call
// takes (QTemporaryDir could not remove it).
void makeDeepChain(const QString &root, int depth, const std::string &name)
{
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        // The child is opened before its parent is closed, because openat() resolves the name from
        // the parent's descriptor. One folder stays open between rounds, so a deep chain does not
        // use up descriptors.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int note = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    EXPECT_GE(note, 0);
    ::close(note);
    ::close(fd);
}

void removeDeepChain(int fd, const std::string &name)
{
    const int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (below < 0)
        return;
    removeDeepChain(below, name);
    // Best-effort clean-up: what stays is in the test's own temporary folder.
    (void)::unlinkat(below, "deep.txt", 0);
    ::close(below);
    (void)::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
}

TEST(ScanFolder, NoPathLengthLimitApplies)
{
    LibraryFixture lib;
    const std::string name(100, 'd');
    makeDeepChain(lib.root(), 50, name); // about 5,000 characters below the library
    const LibraryTree tree = scan(lib.root());
    // The chain is removed right after the scan and before the ASSERT, because a failing ASSERT
    // leaves the test at once and the folders would stay behind.
    const int rootFd = ::open(QFile::encodeName(lib.root()).constData(), O_RDONLY | O_DIRECTORY);
    removeDeepChain(rootFd, name);
    ::close(rootFd);
    ASSERT_EQ(tree.size(), 51);
    EXPECT_EQ(tree.name(50), u"deep.txt");
    // Each of the 50 folders adds 100 letters and a "/", and "deep.txt" adds 8, giving 5058
    // characters, more than the 4096 bytes Linux accepts in one path.
    EXPECT_EQ(tree.relativePath(50).size(), 50 * 101 + 8);
}

TEST(ScanFolder, StopsAtTheDepthLimit)
{
    LibraryFixture lib;
    const std::string name = "d";
    makeDeepChain(lib.root(), MaxFolderDepth + 5, name);
    const LibraryTree tree = scan(lib.root());
    const int rootFd = ::open(QFile::encodeName(lib.root()).constData(), O_RDONLY | O_DIRECTORY);
    removeDeepChain(rootFd, name);
    ::close(rootFd);
    // Five levels and deep.txt lie beyond the limit. One node per level gives MaxFolderDepth
    // nodes, and the last is a folder whose existing subfolder is not shown.
    ASSERT_EQ(tree.size(), MaxFolderDepth);
    EXPECT_EQ(tree.kind(MaxFolderDepth - 1), NodeKind::Folder);
    EXPECT_EQ(tree.childCount(MaxFolderDepth - 1), 0);
}

TEST(ScanFolder, MissingOrEmptyLibraryGivesAnEmptyTree)
{
    LibraryFixture lib;
    lib.file("plain file");
    lib.folder("Empty");
    lib.folder("Hidden/.only");
    for (const QString &folder :
         {lib.path("Missing"), lib.path("plain file"), lib.path("Empty"), lib.path("Hidden"), QString()}) {
        int visits = 0;
        LibraryTree tree;
        ScanFolder(tree, folder, NoNode, IncludeNotes::Yes, [&visits] { ++visits; });
        EXPECT_TRUE(tree.isEmpty()) << folder.toStdString();
        EXPECT_EQ(visits, folder.contains(u"Empty") || folder.contains(u"Hidden") ? 1 : 0) << folder.toStdString();
    }
}

// The refresh builds the new tree in the old one's storage: nothing of the old tree may show through, whether the
// library grew, shrank or emptied.
TEST(RebuildLibraryTree, GivesWhatAFreshTreeGivesWhateverTheTreeHeldBefore)
{
    LibraryFixture lib;
    lib.file("Work/Deep/Deeper/plan.txt");
    lib.file("Work/notes.txt");
    lib.file("Work/notes_Attachments/scan.png");
    lib.file("a.txt");
    LibraryTree tree = buildLibraryTree(lib.root());
    ASSERT_EQ(tree.size(), 7);

    QFile::remove(lib.path("Work/notes_Attachments/scan.png"));
    QDir(lib.path("Work/Deep")).removeRecursively();
    lib.file("B/b.txt");
    rebuildLibraryTree(tree, lib.root());
    EXPECT_EQ(describeIcons(tree), describeIcons(buildLibraryTree(lib.root())));
    const NodeIndex work = tree.topLevel(2);
    ASSERT_EQ(tree.childCount(work), 2);
    EXPECT_EQ(tree.name(tree.child(work, 1)), u"notes_Attachments");

    QDir(lib.root()).removeRecursively();
    rebuildLibraryTree(tree, lib.root());
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.topLevelCount(), 0);
}

// The whole-library scan shares the folders of one level between two threads. Whichever thread scans a folder,
// and whether its part is copied in or scanned again, the tree is the one a single thread builds.
struct SharedScanCase {
    const char *name;
    std::function<void(const LibraryFixture &lib, const LibraryFixture &outside)> make;
};

class SharedScan : public ::testing::TestWithParam<SharedScanCase> {};

TEST_P(SharedScan, GivesTheTreeOneThreadGives)
{
    LibraryFixture lib;
    LibraryFixture outside;
    GetParam().make(lib, outside);
    LibraryTree one;
    rebuildLibraryTree(one, lib.root(), {}, ScanThreads::One);
    ASSERT_GT(one.size(), 0);
    for (const ScanThreads threads : {ScanThreads::Two, ScanThreads::TwoAllInParts}) {
        LibraryTree tree;
        rebuildLibraryTree(tree, lib.root(), {}, threads);
        EXPECT_EQ(describeIcons(tree), describeIcons(one)) << (threads == ScanThreads::Two ? "two" : "all in parts");
    }
}

// Folders F0 ... F(count - 1) under under, each with a note, its attachment folder beside it (every other
// one empty) and a sub-folder.
void makeFolders(const LibraryFixture &lib, const QString &under, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = under + QStringLiteral("F%1").arg(i, 2, 10, QChar(u'0'));
        lib.file(folder + "/note.txt");
        lib.file(folder + "/Sub/deep.txt");
        lib.folder(folder + "_Attachments");
        if (i % 2 == 0)
            lib.file(folder + "_Attachments/a.png");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedScan,
    ::testing::Values(SharedScanCase{"many_top_level_folders",
                                     [](const auto &lib, const auto &) { makeFolders(lib, "", 40); }},
                      SharedScanCase{"few_top_level_folders_each_with_many",
                                     [](const auto &lib, const auto &) {
                                         makeFolders(lib, "A/", 6);
                                         makeFolders(lib, "B/", 6);
                                         lib.file("top.txt");
                                     }},
                      SharedScanCase{"outside_folder_linked_from_two_shared_folders",
                                     [](const auto &lib, const auto &outside) {
                                         outside.file("x.txt");
                                         outside.file("Sub/y.txt");
                                         makeFolders(lib, "A/", 3);
                                         lib.link("A/F01/Out", outside.root());
                                         lib.link("A/F02/Out", outside.root());
                                     }},
                      SharedScanCase{"link_to_a_later_shared_folder_and_back_to_an_ancestor",
                                     [](const auto &lib, const auto &) {
                                         makeFolders(lib, "A/", 3);
                                         lib.link("A/F00/Later", "../F02/Sub");
                                         lib.link("A/F01/Up", "..");
                                     }},
                      SharedScanCase{"shared_folder_linked_from_outside_it",
                                     [](const auto &lib, const auto &outside) {
                                         outside.file("x.txt");
                                         makeFolders(lib, "", 34);
                                         lib.link("Link", outside.root());
                                         lib.link("F33/Again", outside.root());
                                     }},
                      SharedScanCase{"top_level_link_to_folders_linked_to_each_other",
                                     [](const auto &lib, const auto &outside) {
                                         makeFolders(outside, "", 4);
                                         outside.link("F00/Next", "../F01");
                                         outside.link("F03/First", "../F00");
                                         lib.link("Out", outside.root());
                                         makeFolders(lib, "A/", 3);
                                         lib.link("A/F02/Again", outside.path("F01"));
                                     }},
                      SharedScanCase{"chain_deeper_than_the_depth_limit",
                                     [](const auto &lib, const auto &) {
                                         makeFolders(lib, "A/", 2);
                                         QString chain = "A/F01";
                                         for (int i = 0; i < MaxFolderDepth + 2; ++i)
                                             chain += "/d";
                                         lib.file(chain + "/lost.txt");
                                     }}),
    [](const ::testing::TestParamInfo<SharedScanCase> &row) { return std::string(row.param.name); });

// A tree that is full refuses every further node. The two threads then share folders the tree will never
// take: the scan must still end, with the first nodes one thread takes. The limit falls on a shared folder
// itself, inside one (its part copied in only in part), and on the attachment folder beside one.
struct FullTreeCase {
    const char *name;
    const char *under; // where the shared folders lie: "" for many top-level folders, a folder for few
    int folders;
    NodeIndex maxNodes;
};

void PrintTo(const FullTreeCase &row, std::ostream *out)
{
    *out << row.name;
}

class FullTreeScan : public ::testing::TestWithParam<FullTreeCase> {};

// A scan that never ends cannot be stopped from outside: the test reports it and ends the program, instead of
// leaving CTest to time it out without a word.
void rebuildOrGiveUp(LibraryTree &tree, const QString &root, ScanThreads threads)
{
    auto scan = std::async(std::launch::async, [&] { rebuildLibraryTree(tree, root, {}, threads); });
    if (scan.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        std::cerr << "the scan of a full tree did not end" << std::endl;
        std::_Exit(EXIT_FAILURE);
    }
}

TEST_P(FullTreeScan, EndsWithTheNodesOneThreadTakes)
{
    LibraryFixture lib;
    makeFolders(lib, QString::fromLatin1(GetParam().under), GetParam().folders);
    LibraryTree one(GetParam().maxNodes);
    rebuildLibraryTree(one, lib.root(), {}, ScanThreads::One);
    ASSERT_EQ(one.size(), GetParam().maxNodes);
    for (const ScanThreads threads : {ScanThreads::Two, ScanThreads::TwoAllInParts}) {
        LibraryTree tree(GetParam().maxNodes);
        rebuildOrGiveUp(tree, lib.root(), threads);
        EXPECT_EQ(describeIcons(tree), describeIcons(one)) << (threads == ScanThreads::Two ? "two" : "all in parts");
    }
}

// Each folder Fnn of makeFolders gives five nodes: Fnn, note.txt, Sub, deep.txt, Fnn_Attachments.
INSTANTIATE_TEST_SUITE_P(Table, FullTreeScan,
                         ::testing::Values(FullTreeCase{"full_before_a_top_level_folder", "", 40, 30},
                                           FullTreeCase{"full_inside_a_top_level_folder", "", 40, 32},
                                           FullTreeCase{"full_before_an_attachment_folder", "", 40, 29},
                                           FullTreeCase{"full_before_a_second_level_folder", "A/", 12, 16}),
                         [](const ::testing::TestParamInfo<FullTreeCase> &row) { return std::string(row.param.name); });

// A stop requested while the scan runs (here by the folder callback, at its nth call) ends it before its next
// folder, on either thread: the scan says it was stopped and holds little of the library.
struct StopCase {
    const char *name;
    ScanThreads threads;
    int stopAtCall;
};

void PrintTo(const StopCase &row, std::ostream *out)
{
    *out << row.name;
}

class StoppedScan : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedScan, EndsBeforeItsNextFolder)
{
    LibraryFixture lib;
    makeFolders(lib, "", 40);
    const LibraryTree whole = buildLibraryTree(lib.root());
    std::stop_source stop;
    if (GetParam().stopAtCall == 0)
        stop.request_stop();
    int calls = 0;
    const FolderVisited countAndStop = [&] {
        if (++calls == GetParam().stopAtCall)
            stop.request_stop();
    };
    LibraryTree tree;
    EXPECT_FALSE(rebuildLibraryTree(tree, lib.root(), countAndStop, GetParam().threads, stop.get_token()));
    EXPECT_LT(tree.size(), whole.size() / 4) << calls << " folder calls";
}

// Row stopAtCall 0: the stop came before the scan began. Only this thread calls back, and on two threads
// not for every folder, so the rows that stop inside the library run on one.
INSTANTIATE_TEST_SUITE_P(Table, StoppedScan,
                         ::testing::Values(StopCase{"one_thread_before_it_began", ScanThreads::One, 0},
                                           StopCase{"one_thread_at_the_library_folder", ScanThreads::One, 1},
                                           StopCase{"one_thread_in_the_second_folder", ScanThreads::One, 3},
                                           StopCase{"two_threads_before_they_began", ScanThreads::Two, 0},
                                           StopCase{"two_threads_at_the_library_folder", ScanThreads::Two, 1},
                                           StopCase{"all_in_parts_before_they_began", ScanThreads::TwoAllInParts, 0},
                                           StopCase{"all_in_parts_at_the_library_folder", ScanThreads::TwoAllInParts,
                                                    1}),
                         [](const ::testing::TestParamInfo<StopCase> &row) { return std::string(row.param.name); });

TEST(RebuildLibraryTree, SaysItRanToItsEndWhenNoStopCame)
{
    LibraryFixture lib;
    makeFolders(lib, "", 3);
    LibraryTree tree;
    std::stop_source never;
    EXPECT_TRUE(rebuildLibraryTree(tree, lib.root(), {}, ScanThreads::Two, never.get_token()));
    EXPECT_EQ(describeIcons(tree), describeIcons(buildLibraryTree(lib.root())));
}

TEST(ScanFolder, VisitsEachListedFolderBeforeItsEntries)
{
    LibraryFixture lib;
    lib.file("Work/a.txt");
    lib.file("Work/Sub/b.txt");
    lib.file("Work/Old_bak/n.txt");
    lib.link("Work/Loop", "..");
    lib.file("c.txt");
    LibraryTree tree;
    std::vector<NodeIndex> sizeAtVisit;
    ScanFolder(tree, lib.root(), NoNode, IncludeNotes::Yes, [&] { sizeAtVisit.push_back(tree.size()); });
    // The library, Work (after c.txt and Work), Sub (after a.txt, Loop and Sub as well): no visit for the
    // skipped folder nor for the link back.
    EXPECT_EQ(sizeAtVisit, std::vector<NodeIndex>({0, 2, 5}));
}

TEST(ScanFolder, AddsUnderTheGivenParent)
{
    LibraryFixture lib;
    lib.file("Sub/b.txt");
    lib.file("c.txt");
    LibraryTree tree;
    const NodeIndex top = tree.append(NoNode, u"Top", NodeKind::Folder);
    ScanFolder(tree, lib.root().chopped(1), top, IncludeNotes::Yes); // without the trailing "/"
    EXPECT_EQ(describe(tree), QStringList({"Top/", "Top/c.txt", "Top/Sub/", "Top/Sub/b.txt"}));
}

// The first two levels, as the window shows the closed tree before the whole scan: each must read exactly
// as the whole tree's same rows, icons and expand marks included.
struct TopCase {
    const char *name;
    QStringList entries; // see LibraryFixture::make
    QStringList links;   // "where -> target" pairs
};

class TreeTop : public ::testing::TestWithParam<TopCase> {};

// The whole tree's rows on the top two levels: paths with at most one "/" inside.
QStringList firstTwoLevels(const QStringList &rows)
{
    QStringList kept;
    for (const QString &row : rows) {
        const QString path = row.section(u' ', 0, -2);
        // A folder's closing "/" is not counted: "Work/2024/" becomes "Work/2024" with one "/" and
        // is kept, while "Work/2024/Q1/" still has two and is dropped.
        if (path.chopped(path.endsWith(u'/') ? 1 : 0).count(u'/') <= 1)
            kept << row;
    }
    return kept;
}

TEST_P(TreeTop, ReadsAsTheWholeTreeOnItsTwoLevels)
{
    LibraryFixture lib;
    lib.make(GetParam().entries);
    for (const QString &pair : GetParam().links)
        lib.link(pair.section(" -> "_L1, 0, 0), pair.section(" -> "_L1, 1, 1));
    const LibraryTree whole = buildLibraryTree(lib.root());
    const LibraryTree top = buildLibraryTreeTop(lib.root());
    // The expected rows come from the whole tree, so no icon is written down here. The top builder
    // has to arrive at the same icon for a second-level folder although that folder's children are
    // absent from its tree.
    EXPECT_EQ(describeIcons(top), firstTwoLevels(describeIcons(whole)));
    ASSERT_EQ(top.topLevelCount(), whole.topLevelCount());
    for (int row = 0; row < top.topLevelCount(); ++row) {
        const NodeIndex topNode = top.topLevel(row);
        EXPECT_EQ(top.childCount(topNode), whole.childCount(whole.topLevel(row))) << row;
        for (int child = 0; child < top.childCount(topNode); ++child)
            EXPECT_EQ(top.childCount(top.child(topNode, child)), 0) << row << "/" << child;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, TreeTop,
    ::testing::Values(TopCase{"Empty", {}, {}},
                      TopCase{"ThreeLevelsDeep",
                              {"a.txt", "Work/", "Work/plan.txt", "Work/2024/", "Work/2024/Q1/",
                               "Work/2024/Q1/deep.txt", "Home/", "Home/list.txt"},
                              {}},
                      TopCase{"AttachmentFoldersOnEveryLevel",
                              {"a.txt", "a_Attachments/scan.png", "Work/plan.txt", "Work/plan_Attachments/scan.png",
                               "Work/todo.txt", "Work/todo_Attachments/", "Work/Sub/n.txt",
                               "Work/Sub/n_Attachments/x.png", "Work/Sub_Attachments/.hidden"},
                              {}},
                      TopCase{"FoldersWithNothingShown",
                              {"Work/picture.png", "Work/.hidden.txt", "Work/Old_bak/n.txt", "Work/Saved_files/n.txt",
                               "Home/Empty/", "Home/Sub/Sub/", "Home/Sub/Sub/x.txt"},
                              {}},
                      TopCase{"Links",
                              {"Other/o.txt", "Other/Deep/d.txt", "Work/a.txt"},
                              {"Work/ToOther -> ../Other", "Work/ToDeep -> ../Other/Deep", "Work/Up -> ..", "Loop -> .",
                               "Work/gone.txt -> missing.txt"}}),
    testsupport::RowName());

} // namespace
