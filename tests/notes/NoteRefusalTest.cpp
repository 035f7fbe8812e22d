#include "NoteFixture.h"

#include "notes/NoteFile.h"
#include "notes/NoteReader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// A sink that cannot hold a note stops the read: from the file's size before any byte is read, or at the
// first chunk it refuses.
namespace notes::test {
namespace {

struct LimitedSink final : TextSink {
    explicit LimitedSink(std::size_t most)
        : limit(most)
    {}
    void reserve(std::size_t bytes) override { tooLarge = sizeKnown && bytes > limit; }
    void append(const char *, std::size_t size) override
    {
        ++appends;
        received += size;
        tooLarge = tooLarge || received > limit;
    }
    int refusal() const override { return tooLarge ? EFBIG : 0; }

    std::size_t limit;
    bool sizeKnown = true;
    std::size_t received = 0;
    int appends = 0;
    bool tooLarge = false;
};

TEST(NoteRefusal, SparseNoteOverTheLimitIsRefusedBeforeAnyByteIsRead)
{
    const NoteFolder folder;
    const QString path = folder.path("huge.txt");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(4) * 1024 * 1024 * 1024), 0); // 4 GiB of holes: nothing to read quickly
    ::close(fd);
    LimitedSink sink(std::size_t(1536) * 1024 * 1024);

    const base::Result<LineBreak> read = readNote(path, sink);

    EXPECT_EQ(read.error(), QStringLiteral("Cannot open file \"%1\". File too large").arg(path));
    EXPECT_EQ(sink.appends, 0);
}

// A file that grows past the limit while it is read (its size said it fitted) stops at the first chunk over.
TEST(NoteRefusal, ReadStopsAtTheFirstChunkTheSinkRefuses)
{
    const NoteFolder folder;
    const QString path = folder.writeFile("long.txt", QByteArray(8 * ReadChunkSize, 'a'));
    LimitedSink sink(ReadChunkSize + 1);
    sink.sizeKnown = false; // as if the file had grown since its size was taken

    const base::Result<LineBreak> read = readNote(path, sink);

    EXPECT_EQ(read.error(), QStringLiteral("Cannot open file \"%1\". File too large").arg(path));
    EXPECT_EQ(sink.appends, 2);
}

} // namespace
} // namespace notes::test
