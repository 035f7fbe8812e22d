#include "commands/CommandFakes.h"

#include "library/LibraryEdits.h"

#include "base/FileNames.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace commandtest;

namespace {

enum class Script { Ascii, Cjk };

struct LengthCase {
    const char *name;
    int bytes; // of the folder's name, and of the note's whole name (".txt" included; 5 at least)
    Script script;
};

void PrintTo(const LengthCase &row, std::ostream *out)
{
    *out << row.name;
}

// A name of exactly bytes bytes: the letter (once at least, so names of different letters differ), then as
// many three-byte characters as fit, so that a name cut short has to be cut between those.
QString nameOfBytes(int bytes, Script script, QChar letter)
{
    const int wide = script == Script::Cjk ? (bytes - 1) / 3 : 0;
    QString name(bytes - 3 * wide, letter);
    name += QString(wide, QChar(u'字'));
    return name;
}

qsizetype bytesOf(const QString &name)
{
    return base::encodeFileName(name).size();
}

// The backup of a note: at most 255 bytes, whole UTF-8 characters, the date and its mark in front, the number
// and ".txt" at the end, and as much of the note's stem as fits.
void expectBackupName(const QString &backup, const QString &noteStem, const QString &tail)
{
    SCOPED_TRACE(backup.toStdString());
    const QString prefix = QStringLiteral("20240307删除_");
    EXPECT_LE(bytesOf(backup), 255);
    ASSERT_TRUE(backup.startsWith(prefix));
    ASSERT_TRUE(backup.endsWith(tail));
    const QString stem = backup.sliced(prefix.size(), backup.size() - prefix.size() - tail.size());
    EXPECT_TRUE(noteStem.startsWith(stem));
    if (stem != noteStem) {
        EXPECT_GT(bytesOf(backup), 255 - 3); // cut at the last character that fits
    }
    EXPECT_EQ(QString::fromUtf8(base::encodeFileName(backup)), backup);
}

class NameLengths : public testing::TestWithParam<LengthCase> {};

// Every maintenance command on names up to the file system's limit: a folder made, renamed and removed; a note
// made, renamed, deleted, made again and deleted again, each deletion leaving its backup.
TEST_P(NameLengths, EveryCommandWorksUpToTheLimit)
{
    const LengthCase &row = GetParam();
    CommandHarness h;
    h.library.make({"Work/"});
    const QString folder = nameOfBytes(row.bytes, row.script, u'f');
    const QString renamedFolder = nameOfBytes(row.bytes, row.script, u'g');
    const int stemBytes = std::max(row.bytes, 5) - 4;
    const QString stem = nameOfBytes(stemBytes, row.script, u'n');
    const QString renamedStem = nameOfBytes(stemBytes, row.script, u'm');
    const QString note = renamedStem + QStringLiteral(".txt");

    h.dialogs.script({ok(folder), ok(renamedFolder), ok(stem), ok(renamedStem), ok(renamedStem)}, {true, true, true});
    ui::newSubfolder(h.context("Work"));
    ui::renameFolder(h.context("Work/" + folder));
    const QString at = "Work/" + renamedFolder;
    ui::newNote(h.context(at));
    ui::renameNote(h.context(at + "/" + stem + ".txt"));
    EXPECT_EQ(h.library.bytes(at + "/" + note), QByteArray("\xEF\xBB\xBF"));
    ui::deleteNote(h.context(at + "/" + note));
    ui::newNote(h.context(at));
    ui::deleteNote(h.context(at + "/" + note));
    ui::deleteFolder(h.context(at));

    for (const QString &event : h.log)
        EXPECT_FALSE(event.startsWith(QStringLiteral("error"))) << event.toStdString();
    EXPECT_TRUE(h.log.contains(QStringLiteral("message 修改成功")));
    EXPECT_TRUE(h.log.contains(QStringLiteral("message 删除目录成功")));
    QStringList backups = QDir(h.library.path("_bak")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(backups.size(), 2) << backups.join(u' ').toStdString();
    // " (2).txt" sorts before ".txt".
    expectBackupName(backups[0], renamedStem, QStringLiteral(" (2).txt"));
    expectBackupName(backups[1], renamedStem, QStringLiteral(".txt"));
    EXPECT_EQ(h.library.bytes("_bak/" + backups[0]), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(QDir(h.library.path("Work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameLengths,
    testing::Values(LengthCase{"ascii_1", 1, Script::Ascii}, LengthCase{"ascii_100", 100, Script::Ascii},
                    LengthCase{"ascii_248", 248, Script::Ascii}, LengthCase{"ascii_249", 249, Script::Ascii},
                    LengthCase{"ascii_255", 255, Script::Ascii}, LengthCase{"cjk_1", 1, Script::Cjk},
                    LengthCase{"cjk_100", 100, Script::Cjk}, LengthCase{"cjk_248", 248, Script::Cjk},
                    LengthCase{"cjk_249", 249, Script::Cjk}, LengthCase{"cjk_255", 255, Script::Cjk}),
    [](const auto &test) { return std::string(test.param.name); });

struct BackupNameCase {
    const char *name;
    QString note;
    int number;
    QString backup;
};

void PrintTo(const BackupNameCase &row, std::ostream *out)
{
    *out << row.name;
}

class BackupNames : public testing::TestWithParam<BackupNameCase> {};

TEST_P(BackupNames, FitTheFileSystemsLimit)
{
    EXPECT_EQ(library::backupNameOf(GetParam().note, QDate(2024, 3, 7), GetParam().number), GetParam().backup);
}

const QString Prefix = QStringLiteral("20240307删除_");

// The prefix takes 15 bytes; a 240-byte note leaves its name whole, a longer one gives way from the end of
// its stem, a three-byte character never split.
INSTANTIATE_TEST_SUITE_P(
    Table, BackupNames,
    testing::Values(BackupNameCase{"fits", QString(236, u'a') + ".txt", 1, Prefix + QString(236, u'a') + ".txt"},
                    BackupNameCase{"ascii_cut", QString(251, u'a') + ".txt", 1, Prefix + QString(236, u'a') + ".txt"},
                    BackupNameCase{"ascii_cut_numbered", QString(251, u'a') + ".txt", 2,
                                   Prefix + QString(232, u'a') + " (2).txt"},
                    BackupNameCase{"numbered_past_the_limit", QString(232, u'a') + ".txt", 12,
                                   Prefix + QString(231, u'a') + " (12).txt"},
                    BackupNameCase{"cjk_cut_between_characters", QString(83, u'字') + ".txt", 1,
                                   Prefix + QString(78, u'字') + ".txt"},
                    BackupNameCase{"cjk_cut_numbered", "ab" + QString(83, u'字') + ".txt", 3,
                                   Prefix + "ab" + QString(76, u'字') + " (3).txt"},
                    BackupNameCase{"four_byte_characters_stay_whole", QString("𠀀").repeated(62) + "abc.txt", 1,
                                   Prefix + QString("𠀀").repeated(59) + ".txt"},
                    BackupNameCase{"escaped_bytes_count_one_each", QString(251, QChar(0xDCFF)) + ".txt", 1,
                                   Prefix + QString(236, QChar(0xDCFF)) + ".txt"}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
