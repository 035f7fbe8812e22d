/*
 * Pins down how file names pass between raw bytes and QString, and how a path is split into an
 * open folder and a last name. Decoding must keep invalid bytes distinct so that encoding gives
 * back the same bytes, while the shown form puts U+FFFD in their place and cannot be turned back.
 * Cutting counts bytes but stops at the end of a character. Folders come back as open descriptors,
 * so the calls that follow need only a short name, however long the path is.
 */
#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

using testsupport::PrintTo;

struct NameRow {
    const char *name;
    QByteArray bytes;
    QString shown;
};

class FileNameBytes : public testing::TestWithParam<NameRow> {};

TEST_P(FileNameBytes, RoundTripExactlyAndShowAsTheUserExpects)
{
    const NameRow &row = GetParam();
    const QString decoded = decodeFileName(row.bytes);
    EXPECT_EQ(encodeFileName(decoded), row.bytes);
    EXPECT_EQ(shownFileName(decoded), row.shown);
}

// Two rows meet at U+DC80. The bytes ED B2 80 would spell that lone surrogate, which is not valid
// UTF-8, so they show as three replacement characters. F0 90 82 80 is U+10080, which UTF-16 stores
// as D800 DC80, and that pair must stay one character. C0 AF is an overlong "/", which must not
// turn into a path separator.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBytes,
    testing::Values(
        NameRow{"ascii", "plan.txt", QStringLiteral("plan.txt")},
        NameRow{"chinese", "\xe5\xad\xa6\xe4\xb9\xa0.txt", QStringLiteral("学习.txt")},
        NameRow{"supplementary", "\xf0\x9f\x98\x80.txt", QStringLiteral("😀.txt")},
        NameRow{"supplementary_with_low_half_in_escape_range", "\xf0\x90\x82\x80", QString::fromUcs4(U"\U00010080")},
        NameRow{"latin1_byte", "bad\xff.txt", QStringLiteral("bad\uFFFD.txt")},
        NameRow{"replacement_character_itself", "bad\xef\xbf\xbd.txt", QStringLiteral("bad\uFFFD.txt")},
        NameRow{"encoded_surrogate", "\xed\xb2\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        NameRow{"cut_sequence_at_end", "a\xe5\xad", QStringLiteral("a\uFFFD\uFFFD")},
        NameRow{"overlong_slash", "\xc0\xaf", QStringLiteral("\uFFFD\uFFFD")},
        NameRow{"gbk_bytes", "\xd6\xd0\xce\xc4.txt", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.txt")},
        NameRow{"escape_after_supplementary", "\xf0\x9f\x98\x80\xff", QString::fromUcs4(U"\U0001F600\uFFFD")}),
    testsupport::RowName());

TEST(FileNameBytes, TwinsThatLookAlikeStayTwoNames)
{
    // FF is an invalid byte, while EF BF BD is the valid spelling of U+FFFD. Both look the same on
    // screen, so only the decoded name can tell which file is meant.
    const QString raw = decodeFileName("bad\xff.txt");
    const QString replacement = decodeFileName("bad\xef\xbf\xbd.txt");
    EXPECT_NE(raw, replacement);
    EXPECT_EQ(shownFileName(raw), shownFileName(replacement));
}

struct CutRow {
    const char *name;
    QByteArray bytes;
    // Counted in encoded bytes, also for cutFileName, which is given a decoded name.
    qsizetype maxBytes;
    QByteArray cut;
};

class NameCut : public testing::TestWithParam<CutRow> {};

TEST_P(NameCut, EndsAtACharacterWithinTheBudget)
{
    const CutRow &row = GetParam();
    EXPECT_EQ(cutNameBytes(row.bytes, row.maxBytes), row.cut);
    EXPECT_EQ(cutFileName(decodeFileName(row.bytes), row.maxBytes), decodeFileName(row.cut));
}

// Three Chinese characters take 9 bytes, so a budget of 7 ends inside the third and leaves 6.
// Bytes that form no character count singly: "a" E5 AD is unfinished from the start, and 2 bytes
// of it leave "a" E5. E8 AE A1 is a whole character, so a budget of 2 leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, NameCut,
    testing::Values(CutRow{"fits", "plan", 10, "plan"}, CutRow{"ascii", "abcdef", 3, "abc"},
                    CutRow{"inside_a_chinese_character", "\xe8\xae\xa1\xe5\x88\x92\xe4\xb9\xa6", 7,
                           "\xe8\xae\xa1\xe5\x88\x92"},
                    CutRow{"inside_a_supplementary_character", "a\xf0\x9f\x98\x80", 4, "a"},
                    CutRow{"raw_bytes_one_each", "ab\xff\xfe", 3, "ab\xff"},
                    // A cutter that only steps back over continuation bytes would leave nothing here.
                    CutRow{"stray_continuation_bytes", "\x80\x80\x80\x80", 2, "\x80\x80"},
                    CutRow{"unfinished_sequence", "a\xe5\xad", 2, "a\xe5"},
                    CutRow{"nothing_fits", "\xe8\xae\xa1", 2, ""}),
    testsupport::RowName());

class ParentFolderWalk : public testing::Test {
protected:
    QTemporaryDir m_dir;
};

TEST_F(ParentFolderWalk, OpensTheFolderOfAPathLongerThanTheKernelTakes)
{
    QByteArray path = encodeFileName(m_dir.path());
    const QByteArray component(200, 'd');
    // Linux takes at most 4096 bytes in one path, and each turn adds 201. The folders are
    // therefore made one by one, relative to the parent's descriptor, and 200 bytes stay within
    // the usual limit of 255 for one name.
    while (path.size() < 5000) {
        const ParentFolder parent = openParentFolder(path + '/' + component);
        ASSERT_TRUE(parent.folder.valid()) << path.size();
        ASSERT_EQ(::mkdirat(parent.folder.get(), parent.name.constData(), 0700), 0);
        path += '/' + component;
    }
    const ParentFolder deep = openParentFolder(path + "/note.txt");
    ASSERT_TRUE(deep.folder.valid()) << deep.error;
    EXPECT_EQ(deep.name, QByteArray("note.txt"));
    const int fd = ::openat(deep.folder.get(), "note.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST_F(ParentFolderWalk, ReportsAMissingFolder)
{
    const ParentFolder parent = openParentFolder(encodeFileName(m_dir.path()) + "/missing/note.txt");
    EXPECT_FALSE(parent.folder.valid());
    EXPECT_EQ(parent.error, ENOENT);
    // Repeated slashes count as one, so this still names "n" in the missing folder, but the path
    // is too long for a single call. The error must be that of the missing folder, not one about
    // the length.
    const ParentFolder deep = openParentFolder(encodeFileName(m_dir.path()) + "/missing" + QByteArray(5000, '/') + "n");
    EXPECT_FALSE(deep.folder.valid());
    EXPECT_EQ(deep.error, ENOENT);
}

TEST_F(ParentFolderWalk, ANameWithoutFolderIsInTheWorkingFolder)
{
    const ParentFolder parent = openParentFolder("note.txt");
    ASSERT_TRUE(parent.folder.valid());
    EXPECT_EQ(parent.name, QByteArray("note.txt"));
}

struct FolderParentRow {
    const char *name;
    QByteArray folder;
    QByteArray parent;
    // The root has no name in a parent, so it is its own parent and its entry is ".".
    QByteArray entry;
};

class FolderInParent : public testing::TestWithParam<FolderParentRow> {};

// The scan opens the folder it lists by name in its parent, the root and a path ending in "/" included.
TEST_P(FolderInParent, NamesTheFolderInItsParent)
{
    const ParentFolder at = openParentOfFolder(GetParam().folder);
    ASSERT_TRUE(at.folder.valid()) << at.error;
    EXPECT_EQ(at.name, GetParam().entry);
    // A descriptor carries no path to compare, so the inode numbers show whether the expected
    // folder was opened.
    struct stat expected {};
    struct stat opened {};
    ASSERT_EQ(::stat(GetParam().parent.constData(), &expected), 0);
    ASSERT_EQ(::fstat(at.folder.get(), &opened), 0);
    EXPECT_EQ(opened.st_ino, expected.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderInParent,
                         testing::Values(FolderParentRow{"root", "/", "/", "."},
                                         FolderParentRow{"trailing_slashes", "/usr/lib///", "/usr", "lib"},
                                         FolderParentRow{"plain", "/usr/lib", "/usr", "lib"}),
                         testsupport::RowName());

} // namespace
} // namespace base
