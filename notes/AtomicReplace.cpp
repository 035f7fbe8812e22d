#include "notes/AtomicReplace.h"

#include "base/DurableFile.h"

#include <cerrno>
#include <cstdio> // renameat2
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace notes {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int MaxLinkHops = 40; // as many as the kernel follows in one lookup

constexpr int MomentCount = 3;

std::function<void(const QByteArray &)> &hookForTesting(AtomicReplace::Moment moment)
{
    static std::function<void(const QByteArray &)> hooks[MomentCount];
    return hooks[static_cast<int>(moment)];
}

// Errors by which a file system says it cannot exchange two names at all.
bool refusesExchange(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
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
    m_temporary.remove();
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
    const mode_t mode = existing ? S_IRUSR | S_IWUSR : 0666;
    if (const int error = m_temporary.create(m_folder.get(), m_name, mode))
        return error;
    const int fd = m_temporary.fd();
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
    m_error = base::writeAll(m_temporary.fd(), data, size);
    return m_error == 0;
}

OutsideChange AtomicReplace::outsideChange(const FileIdentity &expected) const
{
    struct stat status {};
    if (::fstatat(m_folder.get(), m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return expected.exists ? OutsideChange::Removed : OutsideChange::None;
    return FileIdentity::of(status) == expected ? OutsideChange::None : OutsideChange::Changed;
}

// A plain rename replaces whatever stands at the name; otherwise a taken name is refused.
int AtomicReplace::rename(bool mayReplace)
{
    const int folder = m_folder.get();
    const char *temporary = m_temporary.name().constData();
    if (mayReplace)
        return ::renameat(folder, temporary, folder, m_name.constData()) == 0 ? 0 : errno;
    if (::renameat2(folder, temporary, folder, m_name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // File systems without the no-replace rename: a hard link also refuses a taken name.
    if (::linkat(folder, temporary, folder, m_name.constData(), 0) != 0)
        return errno;
    (void)::unlinkat(folder, temporary, 0); // the note is in place; a second name that stays is a leftover
    return 0;
}

// Compares, then exchanges our file with the note in one step and looks at what came out, so another
// program's rename that lands between the comparison and the replace is noticed and undone, not overwritten.
AtomicReplace::Committed AtomicReplace::replaceExpected(const FileIdentity &expected)
{
    Committed committed;
    committed.change = outsideChange(expected);
    if (committed.change != OutsideChange::None)
        return committed;
    runHook(Moment::AfterCheck);
    if (::renameat2(m_folder.get(), m_temporary.name().constData(), m_folder.get(), m_name.constData(), RENAME_EXCHANGE)
        == 0) {
        committed.change = settleExchange(expected);
        return committed;
    }
    const int error = errno;
    if (error == ENOENT) {
        committed.change = outsideChange(expected);
        committed.error = committed.change == OutsideChange::None ? ENOENT : 0;
    } else if (refusesExchange(error)) {
        // Some network and FUSE file systems cannot exchange two names: there the rename follows the
        // comparison above, and a rename by another program landing between the two is overwritten.
        committed.error = rename(true);
        if (committed.error == 0) {
            m_temporary.forgetName();
            runHook(Moment::AfterReplace);
        }
    } else {
        committed.error = error;
    }
    return committed;
}

// The file that came out of the exchange stands under our temporary name. It is the note we expected (a
// rename moves its change time, so that is left out of the comparison) unless another program renamed its
// file over the note after the comparison: then that file goes back to the note's name and ours comes out
// again. Until then our file stands at the note's name, locked, which keeps other writers from taking the
// file that came out for a leftover (see TemporaryFile).
OutsideChange AtomicReplace::settleExchange(const FileIdentity &expected)
{
    runHook(Moment::AfterReplace);
    const int folder = m_folder.get();
    const QByteArray &temporary = m_temporary.name();
    struct stat out {};
    const bool cameOut = ::fstatat(folder, temporary.constData(), &out, AT_SYMLINK_NOFOLLOW) == 0;
    if (cameOut && FileIdentity::of(out).sameApartFromChangeTime(expected)) {
        (void)::unlinkat(folder, temporary.constData(), 0); // the old note, replaced; one that stays is a leftover
        m_temporary.forgetName();
        return OutsideChange::None;
    }
    if (cameOut && ::renameat2(folder, temporary.constData(), folder, m_name.constData(), RENAME_EXCHANGE) != 0
        && errno == ENOENT) // ours was removed from the note's name meanwhile: theirs goes back alone
        // FIXME: should the name be taken again meanwhile, theirs stays under our temporary name, where a later
        // write may take it for a leftover. Reported as a change either way.
        (void)::renameat2(folder, temporary.constData(), folder, m_name.constData(), RENAME_NOREPLACE);
    return OutsideChange::Changed;
}

// Renames our file to the name: over whatever stands there when unguarded, else only while the name is free
// (a new note, or a note last seen missing).
AtomicReplace::Committed AtomicReplace::renameToName(const FileIdentity *expected)
{
    Committed committed;
    if (expected) {
        committed.change = outsideChange(*expected);
        if (committed.change != OutsideChange::None)
            return committed;
        runHook(Moment::AfterCheck);
    }
    committed.error = rename(m_mode == Mode::Replace && !expected);
    if (committed.error == EEXIST && expected) {
        committed.error = 0;
        committed.change = OutsideChange::Changed;
    }
    if (committed.error == 0 && committed.change == OutsideChange::None) {
        m_temporary.forgetName();
        runHook(Moment::AfterReplace);
    }
    return committed;
}

int AtomicReplace::flush()
{
    return base::flushData(m_temporary.fd());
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
    committed.error = flush();
    if (committed.error != 0)
        return committed;
    runHook(Moment::BeforeCheck);
    const FileIdentity *guard = m_mode == Mode::Replace ? expected : nullptr;
    committed = guard && guard->exists ? replaceExpected(*guard) : renameToName(guard);
    if (committed.error != 0 || committed.change != OutsideChange::None)
        return committed;
    struct stat status {};
    if (::fstat(m_temporary.fd(), &status) == 0)
        committed.identity = FileIdentity::of(status);
    // Replaced a moment after us, our bytes are in no file: the caller must keep them elsewhere.
    if (guard && !m_temporary.standsAt(m_name))
        committed.change = outsideChange(committed.identity);
    if (committed.change != OutsideChange::None)
        return committed;
    // Closing drops the lock at once: other writers may clean up again. Without the folder's flush a power cut
    // can bring the old note back, so a failure there fails the write, although the note is replaced.
    committed.error = base::finishNewFile(m_temporary.takeFile(), m_folder.get());
    return committed;
}

void AtomicReplace::runHook(Moment moment) const
{
    if (const auto &hook = hookForTesting(moment))
        hook(m_nativePath);
}

void AtomicReplace::setHookForTesting(Moment moment, std::function<void(const QByteArray &)> hook)
{
    hookForTesting(moment) = std::move(hook);
}

} // namespace notes
