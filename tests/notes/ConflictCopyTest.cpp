#include "NoteFixture.h"

#include "notes/ConflictCopy.h"

#include <QDir>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <string>

namespace notes::test {
namespace {

const QDateTime When(QDate(2026, 12, 16), QTime(7, 15, 0));
const QByteArray Suffix = QStringLiteral(" (冲突副本 20261216-071500).txt").toUtf8();

struct NameCase {
    std::string name;
    QByteArray note;
    QByteArray copy;
    int number = 1;
};

void PrintTo(const NameCase &row, std::ostream *out)
{
    *out << row.name;
}

class ConflictCopyName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConflictCopyName, KeepsTheStemCutToFit255BytesAtACharacter)
{
    const QByteArray name = conflictCopyName(GetParam().note, When, GetParam().number);
    EXPECT_EQ(name, GetParam().copy);
    EXPECT_LE(name.size(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConflictCopyName,
    ::testing::Values(NameCase{"plain", "plan.txt", "plan" + Suffix},
                      NameCase{"cjk", QStringLiteral("计划.txt").toUtf8(), QStringLiteral("计划").toUtf8() + Suffix},
                      NameCase{"notTxt", "README", "README" + Suffix},
                      NameCase{"secondOfTheSecond", "plan.txt", "plan" + Suffix.chopped(4) + " (2).txt", 2},
                      NameCase{"longAsciiNumbered", QByteArray(251, 'a') + ".txt",
                               QByteArray(255 - Suffix.size() - 5, 'a') + Suffix.chopped(4) + " (12).txt", 12},
                      NameCase{"rawBytesKept", "bad\xff.txt", "bad\xff" + Suffix},
                      NameCase{"longAscii", QByteArray(251, 'a') + ".txt",
                               QByteArray(255 - Suffix.size(), 'a') + Suffix},
                      // 220 bytes of room: 73 whole characters (219 bytes), never a split one
                      NameCase{"longCjk", QStringLiteral("长").repeated(83).toUtf8() + ".txt",
                               QStringLiteral("长").repeated(73).toUtf8() + Suffix}),
    [](const auto &row) { return row.param.name; });

TEST(ConflictCopy, ACopyOfTheSameSecondTakesTheNextNumberAndReplacesNothing)
{
    const NoteFolder folder;
    const QString note = folder.path("plan.txt");
    const base::Result<QString> first = writeConflictCopy(note, QString(), "first", 5, LineBreak::Dos, When);
    ASSERT_EQ(first.errorOr({}), QString());
    EXPECT_EQ(*first, folder.path(QString::fromUtf8("plan" + Suffix)));

    const base::Result<QString> second = writeConflictCopy(note, QString(), "second", 6, LineBreak::Dos, When);
    const base::Result<QString> third = writeConflictCopy(note, QString(), "third", 5, LineBreak::Dos, When);

    ASSERT_EQ(second.errorOr({}), QString());
    ASSERT_EQ(third.errorOr({}), QString());
    EXPECT_EQ(*second, folder.path(QStringLiteral("plan (冲突副本 20261216-071500) (2).txt")));
    EXPECT_EQ(*third, folder.path(QStringLiteral("plan (冲突副本 20261216-071500) (3).txt")));
    EXPECT_EQ(readBytes(*first), "\xEF\xBB\xBF"
                                 "first");
    EXPECT_EQ(readBytes(*second), "\xEF\xBB\xBF"
                                  "second");
}

// A name taken by a folder (a sync tool may bring one) gives way as a file's would; a failure that no other
// number can mend is told at once, not tried 99 times.
TEST(ConflictCopy, ANameTakenByAFolderGivesWayAndAFailureOfTheFolderIsToldAtOnce)
{
    const NoteFolder folder;
    const QString note = folder.path("plan.txt");
    ASSERT_TRUE(QDir().mkdir(folder.path(QString::fromUtf8("plan" + Suffix))));

    const base::Result<QString> copy = writeConflictCopy(note, QString(), "text", 4, LineBreak::Dos, When);
    ASSERT_EQ(copy.errorOr({}), QString());
    EXPECT_EQ(*copy, folder.path(QStringLiteral("plan (冲突副本 20261216-071500) (2).txt")));

    // The note's folder is gone and the fallback is a file, not a folder.
    folder.writeFile(QStringLiteral("notAFolder"), "x");
    const base::Result<QString> refused =
        writeConflictCopy(folder.path("Gone/plan.txt"), folder.path("notAFolder/"), "text", 4, LineBreak::Dos, When);
    EXPECT_EQ(refused.error(), QStringLiteral("Cannot create file \"%1\". Not a directory")
                                   .arg(folder.path(QString::fromUtf8("notAFolder/plan" + Suffix))));
}

TEST(ConflictCopy, WithItsFolderGoneAndNoFallbackNothingIsWrittenElsewhere)
{
    const NoteFolder folder;
    const QString note = folder.path("Gone/plan.txt");

    const base::Result<QString> copy = writeConflictCopy(note, QString(), "text", 4, LineBreak::Dos, When);

    EXPECT_EQ(copy.error(), QStringLiteral("Cannot create file \"%1\". No such file or directory")
                                .arg(folder.path(QString::fromUtf8("Gone/plan" + Suffix))));
    EXPECT_EQ(folder.entries(), QStringList());
}

} // namespace
} // namespace notes::test
