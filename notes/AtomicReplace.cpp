#include "notes/AtomicReplace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace notes {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int MaxLinkHops = 40; // as many as the kernel follows in one lookup

std::function<void(const QByteArray &)> &beforeRenameHook()
{
    static std::function<void(const QByteArray &)> hook;
    return hook;
}

// FNV-1a: stable from run to run (Qt's hashes are seeded per process), which is what lets the next write
// of a note find the leftover of a killed one.
std::uint64_t stableHash(const QByteArray &bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool isReadOnly(const struct stat &status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int readLink(int folder, const QByteArray &name, QByteArray &target)
{
    for (qsizetype size = 256;; size *= 4) {
        target.resize(size);
        const ssize_t got = ::readlinkat(folder, name.constData(), target.data(), std::size_t(size));
        if (got < 0)
            return errno;
        if (got < size) {
            target.resize(got);
            return 0;
        }
    }
}

} // namespace

AtomicReplace::AtomicReplace(const QByteArray &nativePath, Mode mode)
    : m_nativePath(nativePath)
    , m_mode(mode)
{
    base::ParentFolder parent = base::openParentFolder(nativePath);
    if (!parent.folder.valid()) {
        m_error = parent.error;
        m_folderGone = m_error == ENOENT || m_error == ENOTDIR;
        return;
    }
    m_folder = std::move(parent.folder);
    m_name = parent.name;
    struct stat status {};
    bool exists = false;
    m_error = findTarget(mode, status, exists);
    if (m_error == 0)
        m_error = createTemporary(exists ? &status : nullptr);
}

AtomicReplace::~AtomicReplace()
{
    removeTemporary();
}

// Moves m_folder and m_name to the file that finally stands behind any links, and says whether it may be
// replaced. Checked here rather than left to the kernel: root may write anything, and a rename over a
// read-only file needs only a writable folder.
int AtomicReplace::findTarget(Mode mode, struct stat &status, bool &exists)
{
    for (int hops = 0;; ++hops) {
        if (m_name.isEmpty())
            return EISDIR;
        if (::fstatat(m_folder.get(), m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        exists = true;
        if (mode == Mode::CreateOnly)
            return EEXIST;
        if (!S_ISLNK(status.st_mode))
            break;
        if (hops == MaxLinkHops)
            return ELOOP;
        QByteArray target;
        if (const int error = readLink(m_folder.get(), m_name, target))
            return error;
        const qsizetype slash = target.lastIndexOf('/');
        if (target.startsWith('/')) {
            base::ParentFolder parent = base::openParentFolder(target);
            if (!parent.folder.valid()) {
                m_folderGone = parent.error == ENOENT || parent.error == ENOTDIR;
                return parent.error;
            }
            m_folder = std::move(parent.folder);
            m_name = parent.name;
        } else if (slash > 0) {
            const int folder = ::openat(m_folder.get(), target.left(slash).constData(), FolderFlags);
            if (folder < 0) {
                m_folderGone = errno == ENOENT || errno == ENOTDIR;
                return errno;
            }
            m_folder = base::UniqueFd(folder);
            m_name = target.mid(slash + 1);
        } else {
            m_name = target;
        }
    }
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (isReadOnly(status))
        return EACCES;
    if (::faccessat(m_folder.get(), m_name.constData(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

// The temporary file gets the existing file's permissions, and its owner when root writes another user's
// note, so the replace changes nothing but the bytes.
int AtomicReplace::createTemporary(const struct stat *existing)
{
    m_temporary = temporaryName(m_name);
    ::unlinkat(m_folder.get(), m_temporary.constData(), 0); // the leftover of a write that was killed
    const mode_t mode = existing ? S_IRUSR | S_IWUSR : 0666;
    const int fd = ::openat(m_folder.get(), m_temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        m_temporary.clear();
        return error;
    }
    m_file = base::UniqueFd(fd);
    if (!existing)
        return 0;
    if (::geteuid() == 0 && (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()))
        (void)::fchown(fd, existing->st_uid, existing->st_gid); // best effort: the bytes matter more
    if (::fchmod(fd, existing->st_mode & 07777) != 0)
        return errno;
    return 0;
}

bool AtomicReplace::write(const char *data, std::size_t size)
{
    if (m_error != 0)
        return false;
    while (size > 0) {
        const ssize_t written = ::write(m_file.get(), data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        data += written;
        size -= std::size_t(written);
        m_size += std::size_t(written);
    }
    return true;
}

bool AtomicReplace::rewind(std::size_t size)
{
    Q_ASSERT(size <= m_size);
    if (m_error != 0)
        return false;
    if (::lseek(m_file.get(), off_t(size), SEEK_SET) < 0) {
        m_error = errno;
        return false;
    }
    m_size = size;
    m_rewound = true;
    return true;
}

OutsideChange AtomicReplace::outsideChange(const FileIdentity &expected) const
{
    struct stat status {};
    if (::fstatat(m_folder.get(), m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return expected.exists ? OutsideChange::Removed : OutsideChange::None;
    return FileIdentity::of(status) == expected ? OutsideChange::None : OutsideChange::Changed;
}

int AtomicReplace::rename(Mode mode)
{
    if (mode == Mode::Replace)
        return ::renameat(m_folder.get(), m_temporary.constData(), m_folder.get(), m_name.constData()) == 0 ? 0 : errno;
    if (::renameat2(m_folder.get(), m_temporary.constData(), m_folder.get(), m_name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // File systems without the no-replace rename: a hard link also refuses a taken name.
    if (::linkat(m_folder.get(), m_temporary.constData(), m_folder.get(), m_name.constData(), 0) != 0)
        return errno;
    ::unlinkat(m_folder.get(), m_temporary.constData(), 0);
    return 0;
}

AtomicReplace::Committed AtomicReplace::commit(const FileIdentity *expected)
{
    Committed committed;
    if (m_error != 0) {
        if (m_folderGone && expected && expected->exists && m_mode == Mode::Replace)
            committed.change = OutsideChange::Removed; // with the folder it stood in
        else
            committed.error = m_error;
        return committed;
    }
    if (m_rewound && ::ftruncate(m_file.get(), off_t(m_size)) != 0) {
        committed.error = errno;
        return committed;
    }
    if (::fdatasync(m_file.get()) != 0) {
        committed.error = errno;
        return committed;
    }
    if (const auto &hook = beforeRenameHook())
        hook(m_nativePath);
    if (expected && m_mode == Mode::Replace) {
        committed.change = outsideChange(*expected);
        if (committed.change != OutsideChange::None)
            return committed;
    }
    if (const int error = rename(m_mode)) {
        committed.error = error;
        return committed;
    }
    m_temporary.clear();
    // Without this a power cut can bring the old note back. A file system that cannot flush a folder
    // (EINVAL) has nothing to flush; the note is already replaced either way, so this is not a failure.
    ::fsync(m_folder.get());
    struct stat status {};
    if (::fstat(m_file.get(), &status) == 0)
        committed.identity = FileIdentity::of(status);
    return committed;
}

void AtomicReplace::removeTemporary()
{
    if (!m_temporary.isEmpty())
        ::unlinkat(m_folder.get(), m_temporary.constData(), 0);
    m_temporary.clear();
}

QByteArray AtomicReplace::temporaryName(const QByteArray &name)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stableHash(name)));
    return QByteArray(".qm-") + hex + ".tmp";
}

void AtomicReplace::setBeforeRenameHookForTesting(std::function<void(const QByteArray &)> hook)
{
    beforeRenameHook() = std::move(hook);
}

} // namespace notes
