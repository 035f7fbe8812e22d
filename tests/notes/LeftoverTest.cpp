#include "NoteFixture.h"

#include "notes/NoteFile.h"
#include "notes/TemporaryFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <vector>

// The hidden files beside a note that other writes of it left: a write removes those of writers that were
// killed, and leaves alone those of writers still under way, which hold a lock on them.
namespace notes::test {
namespace {

const QByteArray Mark("\xEF\xBB\xBF");

QString temporaryName(int slot)
{
    return QString::fromLatin1(TemporaryFile::name("note.txt", slot));
}

// A lock on a file, as a live writer holds one on its temporary file.
class HeldLock {
public:
    explicit HeldLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { ::close(m_fd); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    int m_fd;
};

struct LeftoverCase {
    const char *name;
    int slot;          // the name the leftover lies under
    bool heldByWriter; // a writer still under way holds it
    bool noteLocked;   // another program holds a lock on the note itself
    bool removed;
};

void PrintTo(const LeftoverCase &row, std::ostream *out)
{
    *out << row.name;
}

class Leftover : public ::testing::TestWithParam<LeftoverCase> {
protected:
    NoteFolder m_folder;
};

TEST_P(Leftover, IsRemovedByTheNextWriteOnlyWhenNoWriterHoldsIt)
{
    const LeftoverCase &row = GetParam();
    const QString path = m_folder.writeFile("note.txt", Mark + "old");
    const QString leftover = m_folder.writeFile(temporaryName(row.slot), "half");
    std::vector<std::unique_ptr<HeldLock>> locks;
    if (row.heldByWriter)
        locks.push_back(std::make_unique<HeldLock>(leftover));
    if (row.noteLocked)
        locks.push_back(std::make_unique<HeldLock>(path));

    ASSERT_EQ(writeNote(path, QByteArray("new"), LineBreak::Dos).errorOr({}), QString());

    EXPECT_EQ(readBytes(path), Mark + "new");
    const QStringList expected =
        row.removed ? QStringList{"note.txt"} : QStringList{temporaryName(row.slot), "note.txt"};
    EXPECT_EQ(m_folder.entries(), expected);
    if (!row.removed) {
        EXPECT_EQ(readBytes(leftover), "half");
    }
}

// A lock on the note makes the write skip its clean-up: a writer that has just exchanged its file with the
// note holds such a lock while the file that came out waits, unlocked, under its temporary name.
const LeftoverCase leftoverCases[] = {
    {"killed_writer_first_name", 0, false, false, true},
    {"killed_writer_last_name", TemporaryFile::Slots - 1, false, false, true},
    {"live_writer_first_name", 0, true, false, false},
    {"live_writer_last_name", TemporaryFile::Slots - 1, true, false, false},
    {"killed_writer_while_note_locked", 0, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Table, Leftover, ::testing::ValuesIn(leftoverCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Leftovers, EveryNameHeldByALiveWriterRefusesTheWriteAndKeepsTheNote)
{
    const NoteFolder folder;
    const QString path = folder.writeFile("note.txt", Mark + "old");
    std::vector<std::unique_ptr<HeldLock>> writers;
    writers.reserve(TemporaryFile::Slots);
    for (int slot = 0; slot < TemporaryFile::Slots; ++slot)
        writers.push_back(std::make_unique<HeldLock>(folder.writeFile(temporaryName(slot), "busy")));

    const base::Result<> written = writeNote(path, QByteArray("new"), LineBreak::Dos);

    EXPECT_EQ(written.error(), QStringLiteral("Cannot create file \"%1\". Device or resource busy").arg(path));
    EXPECT_EQ(readBytes(path), Mark + "old");
    EXPECT_EQ(folder.entries().size(), TemporaryFile::Slots + 1);
}

} // namespace
} // namespace notes::test
