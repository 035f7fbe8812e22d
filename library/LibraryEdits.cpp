#include "library/LibraryEdits.h"

#include "library/LibraryRoot.h"

#include "base/FileMessages.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {
namespace {

// Past this many same-day backups of one name something is wrong with the folder; give up instead of looping.
constexpr int MaxBackupNumber = 10000;
constexpr std::size_t CopyChunkBytes = std::size_t(1) << 30;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

EditResult succeeded()
{
    return {};
}

EditResult failed(int error)
{
    return base::failure(base::systemErrorText(error));
}

EditResult fromCall(int returned)
{
    return returned == 0 ? succeeded() : failed(errno);
}

bool statFollowingLinks(const QString &path, struct stat &info)
{
    return ::stat(nativePath(path).constData(), &info) == 0;
}

int copyByReading(int from, int to)
{
    static constexpr std::size_t BufferBytes = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[BufferBytes]);
    for (;;) {
        const ssize_t got = ::read(from, buffer.get(), BufferBytes);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.get() + done, std::size_t(got - done));
            if (put < 0 && errno != EINTR)
                return errno;
            done += put > 0 ? put : 0;
        }
    }
}

// 0, or the errno of the failed step. The kernel copies in place where it can (no trip through user memory,
// and a shared extent on file systems that have them); reading and writing is the fallback.
int copyContent(int from, int to)
{
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, CopyChunkBytes, 0);
        if (copied == 0)
            return 0;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            return copyByReading(from, to);
        return errno;
    }
}

// 0, or the errno of a failed close (which can report a write that never reached the disk).
int closeChecked(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

// The folder's own entry list is flushed too, so that the copy's name survives a crash that follows the
// deletion of the note.
int syncFolder(const QString &folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    const int closeError = closeChecked(fd);
    return error ? error : closeError;
}

// Fills the new copy at to, flushes it to disk and closes it; 0 or the errno of the first failed step.
int writeCopy(int from, int to, const QString &folder)
{
    int error = copyContent(from, to);
    if (!error && ::fsync(to) != 0)
        error = errno;
    const int closeError = closeChecked(to);
    if (error || closeError)
        return error ? error : closeError;
    return syncFolder(folder);
}

base::Failure openFailed(const QString &path, int error)
{
    return base::failure(base::cannotOpenFile(path, base::systemErrorText(error)));
}

base::Failure createFailed(const QString &path, int error)
{
    return base::failure(base::cannotCreateFile(path, base::systemErrorText(error)));
}

} // namespace

bool folderExists(const QString &path)
{
    struct stat info;
    return statFollowingLinks(path, info) && S_ISDIR(info.st_mode);
}

bool fileExists(const QString &path)
{
    struct stat info;
    return statFollowingLinks(path, info) && !S_ISDIR(info.st_mode);
}

bool isValidSingleName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

EditResult createFolder(const QString &path)
{
    return fromCall(::mkdir(nativePath(path).constData(), 0777));
}

EditResult ensureFolder(const QString &path)
{
    return folderExists(path) ? succeeded() : createFolder(path);
}

EditResult moveEntry(const QString &from, const QString &to)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return succeeded();
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed(errno);
    return moveEntryReservingName(from, to);
}

// FIXME: where neither an empty reserving folder nor a second link can be made, the check that the new name is
// free and the rename are two steps, and another program could take the name in between. No call closes that
// gap on such file systems.
EditResult moveEntryReservingName(const QString &from, const QString &to)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        return failed(errno);
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(target.constData(), 0700) != 0)
            return failed(errno);
        if (::rename(source.constData(), target.constData()) == 0)
            return succeeded();
        const int error = errno;
        ::rmdir(target.constData());
        return failed(error);
    }
    if (::link(source.constData(), target.constData()) == 0)
        return fromCall(::unlink(source.constData()));
    if (errno == EEXIST || errno == ENOENT)
        return failed(errno);
    if (::lstat(target.constData(), &info) == 0)
        return failed(EEXIST);
    return fromCall(::rename(source.constData(), target.constData()));
}

EditResult removeEmptyFolder(const QString &path)
{
    return fromCall(::rmdir(nativePath(path).constData()));
}

EditResult removeFile(const QString &path)
{
    return fromCall(::unlink(nativePath(path).constData()));
}

QString backupFolderOf(const QString &dataRoot)
{
    return dataRoot + QStringLiteral("_bak");
}

QString backupNameOf(const QString &noteName, QDate day)
{
    return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day()) + QStringLiteral("删除_") + noteName;
}

QString numberedName(const QString &name, int number)
{
    if (number <= 1)
        return name;
    const QString mark = QStringLiteral(" (%1)").arg(number);
    if (!name.endsWith(NoteExtension))
        return name + mark;
    QString numbered = name;
    return numbered.insert(name.size() - NoteExtension.size(), mark);
}

base::Result<QString> copyNoteForBackup(const QString &notePath, const QString &dataRoot, QDate day)
{
    const QString folder = backupFolderOf(dataRoot);
    if (const EditResult made = ensureFolder(folder); !made)
        return base::failure(base::cannotCreateFolder(folder, made.error()));

    // O_NONBLOCK keeps a FIFO that merely looks like a note from stalling the open.
    const int source = ::open(nativePath(notePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0)
        return openFailed(notePath, errno);
    const auto closeSource = qScopeGuard([source] { ::close(source); });
    struct stat info;
    if (::fstat(source, &info) != 0)
        return openFailed(notePath, errno);
    if (!S_ISREG(info.st_mode))
        return openFailed(notePath, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

    const QString name = backupNameOf(namePart(notePath), day);
    for (int number = 1;; ++number) {
        const QString path = folder + u'/' + numberedName(name, number);
        const QByteArray target = nativePath(path);
        const int copy = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
        if (copy < 0) {
            if (errno == EEXIST && number < MaxBackupNumber)
                continue;
            return createFailed(path, errno);
        }
        if (const int error = writeCopy(source, copy, folder)) {
            ::unlink(target.constData());
            return createFailed(path, error);
        }
        return path;
    }
}

} // namespace library
