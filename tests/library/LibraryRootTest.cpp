#include "library/LibraryRoot.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace library;

namespace {

using testsupport::PrintTo;

struct PathRow {
    const char *name;
    QString path;
    QString expected;
};

class DataRootOf : public testing::TestWithParam<PathRow> {};

TEST_P(DataRootOf, IsTheExecutablesFolderWithData)
{
    EXPECT_EQ(dataRootOf(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, DataRootOf,
                         testing::Values(PathRow{"plain", "/opt/tools/quillmere", "/opt/tools/Data/"},
                                         PathRow{"root folder", "/quillmere", "/Data/"},
                                         PathRow{"spaces and CJK", "/home/张 三/bin x/q", "/home/张 三/bin x/Data/"},
                                         PathRow{"colon is ordinary", "/a:b/q", "/a:b/Data/"}),
                         testsupport::RowName());

TEST(DataRoot, FollowsTheRunningExecutable)
{
    int argc = 1;
    char name[] = "library_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString root = DataRoot();
    EXPECT_EQ(root, QCoreApplication::applicationDirPath() + QLatin1String("/Data/"));
}

struct SuffixRow {
    const char *name;
    QString path;
    bool note;
};

class NotePath : public testing::TestWithParam<SuffixRow> {};

TEST_P(NotePath, OnlyTheExactSuffixCounts)
{
    EXPECT_EQ(isNotePath(GetParam().path), GetParam().note) << GetParam().path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Suffixes, NotePath,
                         testing::Values(SuffixRow{"note", "/d/a.txt", true}, SuffixRow{"suffix_alone", ".txt", true},
                                         SuffixRow{"upper_case", "/d/B.TXT", false},
                                         SuffixRow{"mixed_case", "/d/a.Txt", false},
                                         SuffixRow{"trailing_slash", "/d/a.txt/", false},
                                         SuffixRow{"second_suffix", "/d/a.txt.md", false},
                                         SuffixRow{"no_dot", "/d/atxt", false}, SuffixRow{"empty", "", false}),
                         testsupport::RowName());

TEST(PathParts, SplitAtTheLastSlash)
{
    EXPECT_EQ(namePart("/lib/Work/plan.txt"), "plan.txt");
    EXPECT_EQ(folderPart("/lib/Work/plan.txt"), "/lib/Work/");
    EXPECT_EQ(namePart("/lib/Work/"), "");
    EXPECT_EQ(folderPart("/lib/Work/"), "/lib/Work/");
    EXPECT_EQ(namePart("plan.txt"), "plan.txt");
    EXPECT_EQ(folderPart("plan.txt"), "");
    EXPECT_EQ(namePart("C:plan"), "C:plan");
}

} // namespace
