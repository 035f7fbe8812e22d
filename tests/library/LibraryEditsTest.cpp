#include "library/LibraryEdits.h"

#include "support/DurableFault.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

namespace {

using testsupport::PrintTo;

struct NameCase {
    const char *name;
    QString text;
    bool valid;
};

class SingleNames : public testing::TestWithParam<NameCase> {};

TEST_P(SingleNames, Validity)
{
    EXPECT_EQ(library::isValidSingleName(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Table, SingleNames,
                         testing::Values(NameCase{"plain", "plan", true}, NameCase{"three_dots", "...", true},
                                         NameCase{"hidden", ".hidden", true},
                                         NameCase{"spaces_around_cjk", " 旧 ", true}, NameCase{"colon", "a:b", true},
                                         NameCase{"empty", "", false}, NameCase{"dot", ".", false},
                                         NameCase{"dotdot", "..", false}, NameCase{"slash", "a/b", false},
                                         NameCase{"backslash", "a\\b", false}, NameCase{"slash_alone", "/", false},
                                         NameCase{"nul", QStringLiteral("a\0b"), false}),
                         testsupport::RowName());

enum class Kind { Missing, File, Folder, LinkToFolder, LinkToFile, DanglingLink };

struct ExistsCase {
    const char *name;
    Kind kind;
    bool folder;
    bool file;
};

class Existence : public testing::TestWithParam<ExistsCase> {};

TEST_P(Existence, FollowsLinksAndTellsFilesFromFolders)
{
    LibraryFixture lib;
    lib.make({"folder/", "file"});
    const QString path = lib.path("probe");
    switch (GetParam().kind) {
    case Kind::Missing:
        break;
    case Kind::File:
        lib.make({"probe"});
        break;
    case Kind::Folder:
        lib.make({"probe/"});
        break;
    case Kind::LinkToFolder:
        ASSERT_TRUE(QFile::link(lib.path("folder"), path));
        break;
    case Kind::LinkToFile:
        ASSERT_TRUE(QFile::link(lib.path("file"), path));
        break;
    case Kind::DanglingLink:
        ASSERT_TRUE(QFile::link(lib.path("gone"), path));
        break;
    }
    EXPECT_EQ(library::folderExists(path), GetParam().folder);
    EXPECT_EQ(library::fileExists(path), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Table, Existence,
                         testing::Values(ExistsCase{"missing", Kind::Missing, false, false},
                                         ExistsCase{"file", Kind::File, false, true},
                                         ExistsCase{"folder", Kind::Folder, true, false},
                                         ExistsCase{"link_to_folder", Kind::LinkToFolder, true, false},
                                         ExistsCase{"link_to_file", Kind::LinkToFile, false, true},
                                         ExistsCase{"dangling_link", Kind::DanglingLink, false, false}),
                         testsupport::RowName());

struct MoveCase {
    const char *name;
    QStringList before;
    QString from;
    QString to;
    QString reason; // empty: the move succeeds
    QStringList after;
};

struct MoveWay {
    const char *name;
    library::EditResult (*move)(const QString &, const QString &);
};

const MoveWay moveWays[] = {{"noreplace", library::moveEntry}, {"reserving", library::moveEntryReservingName}};

const MoveCase moveCases[] = {
    {"file", {"a.txt"}, "a.txt", "b.txt", "", {"b.txt = a.txt"}},
    {"folder with content", {"A/x.txt"}, "A", "B", "", {"B/", "B/x.txt = A/x.txt"}},
    {"file onto file", {"a.txt", "b.txt"}, "a.txt", "b.txt", "File exists", {"a.txt = a.txt", "b.txt = b.txt"}},
    {"file onto folder", {"a.txt", "B/"}, "a.txt", "B", "File exists", {"B/", "a.txt = a.txt"}},
    {"folder onto file", {"A/", "b"}, "A", "b", "File exists", {"A/", "b = b"}},
    {"folder onto empty folder", {"A/x.txt", "B/"}, "A", "B", "File exists", {"A/", "A/x.txt = A/x.txt", "B/"}},
    {"missing source", {}, "a.txt", "b.txt", "No such file or directory", {}},
    {"folder into a missing folder", {"A/"}, "A", "Gone/A", "No such file or directory", {"A/"}},
};

QString notRenamed(const QString &from, const QString &to, const QString &reason)
{
    return QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(from, to, reason);
}

class Moves : public testing::TestWithParam<std::tuple<MoveCase, MoveWay>> {};

TEST_P(Moves, NeverReplaceAnything)
{
    const auto &[row, way] = GetParam();
    LibraryFixture lib;
    lib.make(row.before);
    const library::EditResult result = way.move(lib.path(row.from), lib.path(row.to));
    EXPECT_EQ(result.ok(), row.reason.isEmpty());
    if (!row.reason.isEmpty()) {
        EXPECT_EQ(result.error(), notRenamed(lib.path(row.from), lib.path(row.to), row.reason));
    }
    EXPECT_EQ(lib.snapshot(), row.after);
}

INSTANTIATE_TEST_SUITE_P(Table, Moves, testing::Combine(testing::ValuesIn(moveCases), testing::ValuesIn(moveWays)),
                         [](const auto &test) {
                             return testsupport::testName(std::get<0>(test.param).name) + "_"
                                    + std::get<1>(test.param).name;
                         });

class MoveOntoLink : public testing::TestWithParam<MoveWay> {};

TEST_P(MoveOntoLink, DoesNotReplaceADanglingLink)
{
    LibraryFixture lib;
    lib.make({"a.txt"});
    ASSERT_TRUE(QFile::link(lib.path("gone"), lib.path("b.txt")));
    EXPECT_EQ(GetParam().move(lib.path("a.txt"), lib.path("b.txt")).error(),
              notRenamed(lib.path("a.txt"), lib.path("b.txt"), "File exists"));
    EXPECT_EQ(lib.bytes("a.txt"), QByteArray("a.txt"));
}

INSTANTIATE_TEST_SUITE_P(Ways, MoveOntoLink, testing::ValuesIn(moveWays), testsupport::RowName());

TEST(RemoveEmptyFolder, OnlyAnEmptyOne)
{
    LibraryFixture lib;
    lib.make({"Empty/", "Full/.x"});
    EXPECT_TRUE(library::removeEmptyFolder(lib.path("Empty")).ok());
    EXPECT_EQ(library::removeEmptyFolder(lib.path("Full")).error(),
              "Cannot delete folder \"" + lib.path("Full") + "\". Directory not empty");
    EXPECT_EQ(lib.snapshot(), (QStringList{"Full/", "Full/.x = Full/.x"}));
}

struct EditMessageCase {
    const char *name;
    library::EditResult (*edit)(const QString &);
    QString path;
    QString message; // "%1" stands for the whole path
};

class EditMessages : public testing::TestWithParam<EditMessageCase> {};

TEST_P(EditMessages, NameTheStepThePathAndTheReason)
{
    LibraryFixture lib;
    lib.make({"taken.txt", "Full/x.txt"});
    const library::EditResult result = GetParam().edit(lib.path(GetParam().path));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().message.arg(lib.path(GetParam().path)));
}

INSTANTIATE_TEST_SUITE_P(Table, EditMessages,
                         testing::Values(EditMessageCase{"folder_in_a_missing_folder", library::createFolder, "Gone/A",
                                                         "Cannot create folder \"%1\". No such file or directory"},
                                         EditMessageCase{"folder_over_a_note", library::ensureFolder, "taken.txt",
                                                         "Cannot create folder \"%1\". File exists"},
                                         EditMessageCase{"missing_note", library::removeFile, "gone.txt",
                                                         "Cannot delete file \"%1\". No such file or directory"},
                                         EditMessageCase{"folder_as_a_note", library::removeFile, "Full",
                                                         "Cannot delete file \"%1\". Is a directory"}),
                         testsupport::RowName());

struct NumberCase {
    const char *name;
    QString original;
    int number;
    QString numbered;
};

class NumberedNames : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberedNames, GoBeforeTheExtension)
{
    EXPECT_EQ(library::numberedName(GetParam().original, GetParam().number), GetParam().numbered);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberedNames,
                         testing::Values(NumberCase{"first_is_the_name", "a.txt", 1, "a.txt"},
                                         NumberCase{"note", "a.txt", 2, "a (2).txt"},
                                         NumberCase{"suffix_twice", "a.txt.txt", 3, "a.txt (3).txt"},
                                         NumberCase{"folder", "notes", 2, "notes (2)"},
                                         NumberCase{"upper_case_suffix", "a.TXT", 2, "a.TXT (2)"},
                                         NumberCase{"suffix_alone", ".txt", 12, " (12).txt"}),
                         testsupport::RowName());

TEST(BackupNames, DatePaddedAndMarked)
{
    EXPECT_EQ(library::backupNameOf("plan.txt", QDate(2024, 3, 7)), QStringLiteral("20240307删除_plan.txt"));
    EXPECT_EQ(library::backupNameOf("x.txt", QDate(812, 11, 25)), QStringLiteral("08121125删除_x.txt"));
    EXPECT_EQ(library::backupFolderOf("/lib/Data/"), QStringLiteral("/lib/Data/_bak"));
}

TEST(CopyNoteForBackup, RefusesAFolderAndLeavesNoCopy)
{
    LibraryFixture lib;
    lib.make({"Work/x.txt/"});
    const base::Result<QString> result =
        library::copyNoteForBackup(lib.path("Work/x.txt"), lib.root(), QDate(2024, 3, 7));
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Cannot open file \"" + lib.path("Work/x.txt") + "\". Is a directory");
    EXPECT_EQ(lib.snapshot(), (QStringList{"Work/", "Work/x.txt/", "_bak/"}));
}

TEST(CopyNoteForBackup, CopiesThroughALinkAndReportsThePath)
{
    LibraryFixture lib;
    lib.make({"Other/real.txt", "Work/"});
    ASSERT_TRUE(QFile::link(lib.path("Other/real.txt"), lib.path("Work/plan.txt")));
    const base::Result<QString> result =
        library::copyNoteForBackup(lib.path("Work/plan.txt"), lib.root(), QDate(2024, 3, 7));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    EXPECT_EQ(result.value(), lib.path("_bak/20240307删除_plan.txt"));
    EXPECT_EQ(lib.bytes("_bak/20240307删除_plan.txt"), QByteArray("Other/real.txt"));
}

class BackupStepFails : public testing::TestWithParam<testsupport::DurableStepRow> {};

TEST_P(BackupStepFails, LeavesNoCopyAndTheNoteAsItWas)
{
    LibraryFixture lib;
    lib.make({"Work/plan.txt", "_bak/"});
    const testsupport::DurableFault fault(GetParam().step, EIO);
    const base::Result<QString> result =
        library::copyNoteForBackup(lib.path("Work/plan.txt"), lib.root(), QDate(2024, 3, 7));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "Cannot create file \"" + lib.path("_bak/20240307删除_plan.txt") + "\". Input/output error");
    EXPECT_EQ(lib.snapshot(), (QStringList{"Work/", "Work/plan.txt = Work/plan.txt", "_bak/"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, BackupStepFails, testing::ValuesIn(testsupport::DurableSteps), testsupport::RowName());

} // namespace
