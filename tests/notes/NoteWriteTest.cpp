#include "NoteFixture.h"

#include "notes/LineFeeds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace notes::test {
namespace {

using testsupport::PrintTo;

struct WriteFailure {
    std::string name;
    std::function<QString(const NoteFolder &)> prepare; // makes the situation, returns the note's path
    QString reason;
};

QString readOnlyNote(const NoteFolder &folder, const QString &name)
{
    const QString path = folder.writeFile(name, ByteOrderMark + "old");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

std::vector<WriteFailure> writeFailures()
{
    return {
        {"folderAtThePath",
         [](const NoteFolder &folder) {
             QDir().mkdir(folder.path(QStringLiteral("folder.txt")));
             return folder.path(QStringLiteral("folder.txt"));
         },
         QStringLiteral("Is a directory")},
        {"readOnlyNote", [](const NoteFolder &folder) { return readOnlyNote(folder, QStringLiteral("note.txt")); },
         QStringLiteral("Permission denied")},
        {"readOnlyNoteThroughLink",
         [](const NoteFolder &folder) {
             QFile::link(readOnlyNote(folder, QStringLiteral("target.txt")), folder.path(QStringLiteral("link.txt")));
             return folder.path(QStringLiteral("link.txt"));
         },
         QStringLiteral("Permission denied")},
        {"missingParentFolder",
         [](const NoteFolder &folder) { return folder.path(QStringLiteral("missing/note.txt")); },
         QStringLiteral("No such file or directory")},
    };
}

class NoteWriteFailure : public ::testing::TestWithParam<WriteFailure> {
protected:
    NoteFolder m_folder;
};

TEST_P(NoteWriteFailure, FailsWithTheReasonAndLeavesTheFolderAsItWas)
{
    const QString path = GetParam().prepare(m_folder);
    const QStringList entriesBefore = m_folder.entries();
    const QByteArray bytesBefore = readBytes(path);

    const base::Result<> result = writeNote(path, QByteArray("new\ntext"), LineBreak::Dos);

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), QStringLiteral("Cannot create file \"%1\". %2").arg(path, GetParam().reason));
    EXPECT_EQ(m_folder.entries(), entriesBefore); // no temporary file left behind, nothing created
    EXPECT_EQ(readBytes(path), bytesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteWriteFailure, ::testing::ValuesIn(writeFailures()), testsupport::RowName());

// Lowers the largest file size this process may write, so a write fails part-way as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

TEST(NoteWrite, FailureWhileWritingKeepsTheOldBytesAndLeavesNoTemporaryFile)
{
    const NoteFolder folder;
    const QString path = folder.writeFile(QStringLiteral("note.txt"), ByteOrderMark + "old");
    const QByteArray big = QByteArray("line\n").repeated(200000);
    base::Result<> result;
    {
        const FileSizeLimit limit(rlim_t(64) * 1024);
        result = writeNote(path, big, LineBreak::Dos);
    }

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), QStringLiteral("Cannot create file \"%1\". File too large").arg(path));
    EXPECT_TRUE(sameBytes(ByteOrderMark + "old", readBytes(path))); // a part-written note would be 64 KiB
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("note.txt")});
}

TEST(NoteWrite, LinkedNoteStaysALinkAndItsTargetGetsTheText)
{
    const NoteFolder folder;
    const QString target = folder.writeFile(QStringLiteral("target.txt"), "old");
    const QString link = folder.path(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(writeNote(link, QByteArray("new"), LineBreak::Dos).ok());

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(readBytes(target), ByteOrderMark + "new");
}

TEST(NoteWrite, ExistingNoteKeepsItsPermissions)
{
    const NoteFolder folder;
    const QString path = folder.writeFile(QStringLiteral("note.txt"), "old");
    const QFile::Permissions unusual = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, unusual));

    ASSERT_TRUE(writeNote(path, QByteArray("new"), LineBreak::Dos).ok());

    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), unusual);
    EXPECT_EQ(readBytes(path), ByteOrderMark + "new");
}

TEST(NoteWrite, MissingNoteIsCreatedWithTheMarkAlone)
{
    const NoteFolder folder;
    const QString path = folder.path(QStringLiteral("new.txt"));

    ASSERT_TRUE(writeNote(path, QByteArray(), LineBreak::Dos).ok());

    EXPECT_EQ(readBytes(path), ByteOrderMark);
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("new.txt")});
}

// Lines longer than the writer's buffer and many short lines across several buffers, in every form.
TEST(NoteWrite, BigTextGetsEveryBreakConverted)
{
    const NoteFolder folder;
    QByteArray text = QByteArray(qsizetype(600) * 1024, 'L') + "\n\n" + QByteArray("长行").repeated(100000) + "\n";
    for (int line = 0; line < 20000; ++line)
        text += QByteArray(line % 101, 'a') + "中\n";
    text += QByteArray(qsizetype(300) * 1024, 'E');
    const std::pair<LineBreak, QByteArray> forms[] = {{LineBreak::Dos, "\r\n"},
                                                      {LineBreak::Unix, "\n"},
                                                      {LineBreak::Mac, "\r"},
                                                      {LineBreak::Unicode, "\xE2\x80\xA8"}};
    for (const auto &[form, separator] : forms) {
        SCOPED_TRACE(separator.toHex().toStdString());
        const QString path = folder.path(QStringLiteral("big.txt"));
        ASSERT_TRUE(writeNote(path, text, form).ok());
        EXPECT_TRUE(sameBytes(ByteOrderMark + QByteArray(text).replace("\n", separator), readBytes(path)));
    }
}

using Expand = std::size_t (*)(const char *, std::size_t, char *, const Separator &);

struct ExpandEngine {
    const char *name;
    Expand expand;
};

class LineFeedExpansion : public ::testing::TestWithParam<ExpandEngine> {};

// Texts of every length around the 32-byte blocks, with LFs in runs, at block edges and nowhere.
TEST_P(LineFeedExpansion, MatchesPlainReplacement)
{
    std::mt19937 random(7);
    for (const LineBreak form : {LineBreak::Dos, LineBreak::Mac, LineBreak::Unicode}) {
        const Separator separator = separatorOf(form);
        const QByteArray replacement(separator.bytes, qsizetype(separator.size));
        for (int length = 0; length < 300; ++length) {
            QByteArray text(length, 'x');
            for (char &byte : text)
                byte = "\n\nab\xE4\r"[random() % 6];
            std::vector<char> out(std::size_t(length) * separator.size + ExpandSlack);
            const std::size_t produced = GetParam().expand(text.constData(), text.size(), out.data(), separator);
            ASSERT_TRUE(
                sameBytes(QByteArray(text).replace('\n', replacement), QByteArray(out.data(), qsizetype(produced))))
                << "length " << length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LineFeedExpansion,
                         ::testing::Values(ExpandEngine{"portable", expandLineFeedsPortable},
                                           ExpandEngine{"fastest", expandLineFeeds}),
                         testsupport::RowName());

} // namespace
} // namespace notes::test
