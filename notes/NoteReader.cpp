#include "notes/NoteReader.h"

#include "notes/NoteErrors.h"
#include "notes/NoteFile.h"
#include "notes/Utf8.h"

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace notes {
namespace {

// Where decoded text goes: room for the next decoded piece, then how much of that room was filled.
class Output {
public:
    virtual ~Output() = default;
    virtual void reserve(std::size_t bytes) = 0;
    virtual char *room(std::size_t bytes) = 0;
    virtual void filled(std::size_t bytes) = 0;
    virtual int refusal() const { return 0; }
};

enum class Chunk { Read, Decoded };

// Reused by every read on the thread: a fresh buffer would cost a page fault per page on each read.
char *threadChunk(Chunk which)
{
    thread_local std::unique_ptr<char[]> chunks[2];
    std::unique_ptr<char[]> &chunk = chunks[which == Chunk::Read ? 0 : 1];
    if (!chunk)
        chunk = std::make_unique_for_overwrite<char[]>(ReadChunkSize);
    return chunk.get();
}

// A caller's sink sees the text one decoded chunk at a time.
class SinkOutput final : public Output {
public:
    explicit SinkOutput(TextSink &sink)
        : m_sink(sink)
        , m_chunk(threadChunk(Chunk::Decoded))
    {}
    void reserve(std::size_t bytes) override { m_sink.reserve(bytes); }
    char *room(std::size_t) override { return m_chunk; }
    void filled(std::size_t bytes) override
    {
        if (bytes != 0)
            m_sink.append(m_chunk, bytes);
    }
    int refusal() const override { return m_sink.refusal(); }

private:
    TextSink &m_sink;
    char *m_chunk;
};

// A whole note decodes straight into its final buffer: no second copy of a big note.
class BufferOutput final : public Output {
public:
    void reserve(std::size_t bytes) override
    {
        m_text.reserve(static_cast<qsizetype>(bytes));
        m_text.resize(static_cast<qsizetype>(bytes));
    }
    char *room(std::size_t bytes) override
    {
        const qsizetype needed = m_used + static_cast<qsizetype>(bytes);
        if (needed > m_text.size()) // the file grew while it was read
            m_text.resize(std::max(needed, 2 * m_text.size()));
        return m_text.data() + m_used;
    }
    void filled(std::size_t bytes) override { m_used += static_cast<qsizetype>(bytes); }
    QByteArray take()
    {
        m_text.resize(m_used);
        return std::move(m_text);
    }

private:
    QByteArray m_text;
    qsizetype m_used = 0;
};

// 0 when fd is a regular file, else the reason not to read it: a folder, or a pipe or device that could
// block the program or never end.
int checkReadable(int fd, std::size_t &size)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    size = static_cast<std::size_t>(status.st_size);
    return 0;
}

bool startsWithMark(const char *bytes, std::size_t size)
{
    return size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
}

struct Decoded {
    int readError = 0; // or the output's refusal
    bool wellFormed = true;
};

// Reads fd to its end chunk by chunk, decoding each chunk while it is still in the cache. The bytes of a
// character cut by the chunk's end move to the front of the chunk and are decoded with the next one.
Decoded decodeFile(int fd, NoteDecoder &decoder, Output &output)
{
    char *chunk = threadChunk(Chunk::Read);
    std::size_t have = 0;
    bool markChecked = false;
    for (;;) {
        std::size_t got = 0;
        if (const int error = readSome(fd, chunk + have, ReadChunkSize - have, got))
            return {error, true};
        have += got;
        const bool atEnd = got == 0;
        if (!markChecked && have < 3 && !atEnd)
            continue;
        std::size_t start = 0;
        if (!markChecked) {
            markChecked = true;
            start = startsWithMark(chunk, have) ? 3 : 0;
        }
        const std::size_t size = have - start;
        const DecodeStep step = decoder.decode(chunk + start, size, output.room(size));
        if (!step.ok)
            return {0, false};
        output.filled(step.produced);
        if (const int refusal = output.refusal())
            return {refusal, true};
        const std::size_t left = size - step.consumed;
        if (atEnd)
            return {0, left == 0};
        std::memmove(chunk, chunk + start + step.consumed, left);
        have = left;
    }
}

// A pipe must not block the program.
constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// Reads the note open as fd; path names it in the messages.
base::Result<LineBreak> readOpened(const base::OpenedFile &opened, const QString &path, Output &output)
{
    const base::UniqueFd &file = opened.file;
    if (!file.valid())
        return base::failure(cannotOpenFile(path, opened.error));
    std::size_t size = 0;
    if (const int error = checkReadable(file.get(), size))
        return base::failure(cannotOpenFile(path, error));
    output.reserve(size);
    if (const int refusal = output.refusal()) // known from the size alone: not one byte is read
        return base::failure(cannotOpenFile(path, refusal));
    NoteDecoder decoder;
    const Decoded decoded = decodeFile(file.get(), decoder, output);
    if (decoded.readError != 0)
        return base::failure(cannotOpenFile(path, decoded.readError));
    if (!decoded.wellFormed)
        return base::failure(notUtf8());
    return decoder.form();
}

base::Result<LineBreak> readInto(const QString &path, Output &output)
{
    return readOpened(base::openEntry(base::encodeFileName(path), ReadFlags), path, output);
}

} // namespace

int readSome(int fd, char *buffer, std::size_t size, std::size_t &got)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

base::Result<OpenedNote> openNote(const QString &path)
{
    base::OpenedFile opened = base::openEntry(base::encodeFileName(path), ReadFlags);
    if (!opened.file.valid())
        return base::failure(cannotOpenFile(path, opened.error));
    base::UniqueFd &file = opened.file;
    std::size_t size = 0;
    if (const int error = checkReadable(file.get(), size))
        return base::failure(cannotOpenFile(path, error));
    return OpenedNote{std::move(file), size};
}

base::Result<LineBreak> readNote(const QString &path, TextSink &sink)
{
    SinkOutput output(sink);
    return readInto(path, output);
}

base::Result<LineBreak> readNoteAt(int folder, const char *name, const QString &path, TextSink &sink)
{
    SinkOutput output(sink);
    base::OpenedFile opened{base::UniqueFd(::openat(folder, name, ReadFlags))};
    opened.error = opened.file.valid() ? 0 : errno;
    return readOpened(opened, path, output);
}

base::Result<> readNote(const QString &path, NoteText &note)
{
    BufferOutput output;
    const base::Result<LineBreak> form = readInto(path, output);
    if (!form)
        return base::failure(form.error());
    note.text = output.take();
    note.form = *form;
    return {};
}

} // namespace notes
