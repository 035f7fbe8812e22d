#include "notes/LineFeeds.h"
#include "notes/NoteErrors.h"
#include "notes/NoteFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <sys/stat.h>

namespace notes {
namespace {

// The converted text goes out through a reused buffer of this size: large writes cost the system less per
// byte, while a buffer that still fits the processor's cache is cheaper to fill and to copy from. 1 MiB
// took a fifth less processor time than 256 KiB or 2 MiB here.
constexpr std::size_t writeBufferSize = 1024 * 1024;

// 0 when the note may be replaced. QSaveFile alone would let root replace a read-only note and would
// describe a folder at the path in its own words, so these cases are settled before it runs.
int checkReplaceable(const QByteArray &nativePath)
{
    struct stat status;
    if (::stat(nativePath.constData(), &status) != 0)
        return errno == ENOENT ? 0 : errno; // a missing note is created; QSaveFile reports a missing folder
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return 0;
}

// Writes to a QSaveFile, remembering the system's reason for the first failure.
class NoteOutput {
public:
    explicit NoteOutput(QSaveFile &file) : m_file(file) {}

    bool write(const char *data, std::size_t size)
    {
        errno = 0;
        if (m_file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size))
            return true;
        m_error = lastError(EIO);
        return false;
    }
    int error() const { return m_error; }

private:
    QSaveFile &m_file;
    int m_error = 0;
};

// Converts the text piece by piece into a reused buffer, so a big note goes out in large writes without a
// converted copy of the whole text.
bool writeConverted(NoteOutput &output, const char *text, std::size_t size, const Separator &separator)
{
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(writeBufferSize + expandSlack);
    const std::size_t pieceSize = writeBufferSize / separator.size; // room for a piece that is all breaks
    for (std::size_t done = 0; done < size; done += pieceSize) {
        const std::size_t piece = std::min(pieceSize, size - done);
        if (!output.write(buffer.get(), expandLineFeeds(text + done, piece, buffer.get(), separator)))
            return false;
    }
    return true;
}

bool writeText(NoteOutput &output, const char *text, std::size_t size, LineBreak form)
{
    if (!output.write("\xEF\xBB\xBF", 3))
        return false;
    if (form == LineBreak::Unix)
        return size == 0 || output.write(text, size);
    return writeConverted(output, text, size, separatorOf(form));
}

base::Failure failed(const QString &path, int error)
{
    return base::failure(cannotCreateFile(path, error));
}

} // namespace

base::Result<> writeNote(const QString &path, const char *text, std::size_t size, LineBreak form)
{
    if (const int error = checkReplaceable(QFile::encodeName(path)))
        return failed(path, error);
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, lastError(EACCES));
    NoteOutput output(file);
    if (!writeText(output, text, size, form)) {
        file.cancelWriting();
        return failed(path, output.error());
    }
    errno = 0;
    if (!file.commit())
        return failed(path, lastError(EIO));
    return {};
}

} // namespace notes
