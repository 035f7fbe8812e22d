#include "library/LibraryEdits.h"

#include "library/LibraryRoot.h"

#include "base/DurableFile.h"
#include "base/FileMessages.h"
#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace library {
namespace {

// Past this many same-day backups of one name something is wrong with the folder; give up instead of looping.
constexpr int MaxBackupNumber = 10000;
constexpr std::size_t CopyChunkBytes = std::size_t(1) << 30;

// The folder that holds path's last component, and that component: every step below acts by name inside
// it, so no call sees the whole path and a path longer than PATH_MAX is no obstacle.
base::ParentFolder parentOf(const QString &path)
{
    return base::openParentFolder(base::encodeFileName(path));
}

EditResult succeeded()
{
    return {};
}

template <typename Message, typename... Paths>
base::Failure failed(Message message, int error, const Paths &...paths)
{
    return base::failure(base::describeFailure(message, error, paths...));
}

// 0, or the errno the call left.
int errorOf(int returned)
{
    return returned == 0 ? 0 : errno;
}

bool statEntry(const QString &path, struct stat &info, base::Links links)
{
    return base::statEntry(base::encodeFileName(path), info, links) == 0;
}

int copyByReading(int from, int to)
{
    static constexpr std::size_t BufferBytes = std::size_t(256) * 1024;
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
        if (const int error = base::writeAll(to, buffer.get(), std::size_t(got)))
            return error;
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

// Copies from into the new file, which already has its name in folder, and makes it durable.
int fillNewFile(base::UniqueFd file, int folder, int from)
{
    int error = copyContent(from, file.get());
    if (!error)
        error = base::flushData(file.get());
    return error ? error : base::finishNewFile(std::move(file), folder);
}

// The folders that hold both ends of a move; error is the errno of the first that could not be opened.
struct MoveEnds {
    base::ParentFolder source;
    base::ParentFolder target;
    int error = 0;
};

MoveEnds openMoveEnds(const QString &from, const QString &to)
{
    MoveEnds ends{parentOf(from), parentOf(to)};
    ends.error = !ends.source.folder.valid() ? ends.source.error : !ends.target.folder.valid() ? ends.target.error : 0;
    return ends;
}

// FIXME: where neither an empty reserving folder nor a second link can be made, the check that the new name is
// free and the rename are two steps, and another program could take the name in between. No call closes that
// gap on such file systems.
int moveReservingName(const MoveEnds &ends)
{
    const int sourceAt = ends.source.folder.get();
    const int targetAt = ends.target.folder.get();
    const char *sourceName = ends.source.name.constData();
    const char *targetName = ends.target.name.constData();
    struct stat info;
    if (::fstatat(sourceAt, sourceName, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(info.st_mode)) {
        if (::mkdirat(targetAt, targetName, 0700) != 0)
            return errno;
        if (::renameat(sourceAt, sourceName, targetAt, targetName) == 0)
            return 0;
        const int error = errno;
        (void)::unlinkat(targetAt, targetName, AT_REMOVEDIR); // the empty folder made above; the error says why
        return error;
    }
    if (::linkat(sourceAt, sourceName, targetAt, targetName, 0) == 0)
        return errorOf(::unlinkat(sourceAt, sourceName, 0));
    if (errno == EEXIST || errno == ENOENT)
        return errno;
    if (::fstatat(targetAt, targetName, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return errorOf(::renameat(sourceAt, sourceName, targetAt, targetName));
}

} // namespace

bool folderExists(const QString &path)
{
    struct stat info;
    return statEntry(path, info, base::Links::Follow) && S_ISDIR(info.st_mode);
}

bool fileExists(const QString &path)
{
    struct stat info;
    return statEntry(path, info, base::Links::Follow) && !S_ISDIR(info.st_mode);
}

bool nameTaken(const QString &path)
{
    struct stat info;
    return statEntry(path, info, base::Links::Keep);
}

bool isValidSingleName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

EditResult createFolder(const QString &path)
{
    if (const int error = base::atParentFolder(
            base::encodeFileName(path), [](int folder, const char *name) { return ::mkdirat(folder, name, 0777); }))
        return failed(base::cannotCreateFolder, error, path);
    return succeeded();
}

EditResult ensureFolder(const QString &path)
{
    return folderExists(path) ? succeeded() : createFolder(path);
}

EditResult moveEntry(const QString &from, const QString &to)
{
    const MoveEnds ends = openMoveEnds(from, to);
    if (ends.error)
        return failed(base::cannotRename, ends.error, from, to);
    const base::ParentFolder &source = ends.source;
    const base::ParentFolder &target = ends.target;
    if (::renameat2(source.folder.get(), source.name.constData(), target.folder.get(), target.name.constData(),
                    RENAME_NOREPLACE)
        == 0)
        return succeeded();
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed(base::cannotRename, errno, from, to);
    // The file system cannot rename without replacing: the same two folders, already open, reserve the name.
    if (const int error = moveReservingName(ends))
        return failed(base::cannotRename, error, from, to);
    return succeeded();
}

EditResult moveEntryReservingName(const QString &from, const QString &to)
{
    const MoveEnds ends = openMoveEnds(from, to);
    if (const int error = ends.error ? ends.error : moveReservingName(ends))
        return failed(base::cannotRename, error, from, to);
    return succeeded();
}

EditResult removeEmptyFolder(const QString &path)
{
    if (const int error = base::atParentFolder(base::encodeFileName(path), [](int folder, const char *name) {
            return ::unlinkat(folder, name, AT_REMOVEDIR);
        }))
        return failed(base::cannotDeleteFolder, error, path);
    return succeeded();
}

EditResult removeFile(const QString &path)
{
    if (const int error = base::atParentFolder(
            base::encodeFileName(path), [](int folder, const char *name) { return ::unlinkat(folder, name, 0); }))
        return failed(base::cannotDeleteFile, error, path);
    return succeeded();
}

QString backupFolderOf(const QString &dataRoot)
{
    return dataRoot + QStringLiteral("_bak");
}

QString backupNameOf(const QString &noteName, QDate day, int number)
{
    const QString prefix =
        QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day()) + QStringLiteral("删除_");
    const QString name = numberedName(noteName, number);
    if (base::encodeFileName(prefix).size() + base::encodeFileName(name).size() <= base::MaxNameBytes)
        return prefix + name;
    // Too long for the file system: the note's stem gives way; the date, the number and ".txt" stay.
    const bool isNote = noteName.endsWith(NoteExtension);
    const QString stem = isNote ? noteName.chopped(NoteExtension.size()) : noteName;
    const QString tail = numberedName(isNote ? NoteExtension.toString() : QString(), number);
    const qsizetype budget =
        base::MaxNameBytes - base::encodeFileName(prefix).size() - base::encodeFileName(tail).size();
    return prefix + base::cutFileName(stem, budget) + tail;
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
        return base::failure(made.error());
    const base::OpenedFile backups = base::openEntry(base::encodeFileName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!backups.file.valid())
        return failed(base::cannotOpenFile, backups.error, folder);
    // O_NONBLOCK keeps a FIFO that merely looks like a note from stalling the open.
    const base::OpenedFile source = base::openEntry(base::encodeFileName(notePath), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!source.file.valid())
        return failed(base::cannotOpenFile, source.error, notePath);
    struct stat info;
    if (::fstat(source.file.get(), &info) != 0)
        return failed(base::cannotOpenFile, errno, notePath);
    if (!S_ISREG(info.st_mode))
        return failed(base::cannotOpenFile, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, notePath);

    const QString name = namePart(notePath);
    for (int number = 1;; ++number) {
        const QString backupName = backupNameOf(name, day, number);
        const QString path = folder + u'/' + backupName;
        const QByteArray target = base::encodeFileName(backupName);
        base::UniqueFd copy(::openat(backups.file.get(), target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                     info.st_mode & 0777));
        if (!copy.valid()) {
            if (errno == EEXIST && number < MaxBackupNumber)
                continue;
            return failed(base::cannotCreateFile, errno, path);
        }
        if (const int error = fillNewFile(std::move(copy), backups.file.get(), source.file.get())) {
            (void)::unlinkat(backups.file.get(), target.constData(), 0); // an unfinished copy; the note is untouched
            return failed(base::cannotCreateFile, error, path);
        }
        return path;
    }
}

} // namespace library
