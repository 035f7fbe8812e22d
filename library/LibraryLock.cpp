#include "library/LibraryLock.h"

#include "base/FileMessages.h"
#include "base/FileNames.h"
#include "library/LibraryRoot.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace library {
namespace {

base::UniqueFd openFolder(const QString &path)
{
    return base::UniqueFd(::open(base::encodeFileName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FolderIdentity identityOf(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

} // namespace

LibraryLock::Outcome LibraryLock::acquire(const QString &dataRoot)
{
    const QString libraryPath = dataRoot.endsWith(u'/') ? dataRoot.chopped(1) : dataRoot;
    const QString holderPath = folderPart(libraryPath);
    base::UniqueFd library = openFolder(libraryPath);
    base::UniqueFd holder = openFolder(holderPath);
    const int holderError = errno;

    if (!library.valid()) {
        if (!holder.valid()) {
            m_problem =
                QStringLiteral("%1: %2").arg(base::shownFileName(holderPath), base::systemErrorText(holderError));
            return Outcome::Unusable;
        }
        return lock(holder, LOCK_EX, holderPath);
    }
    if (const Outcome outcome = lock(library, LOCK_EX, libraryPath); outcome != Outcome::Acquired)
        return outcome;
    // A library that is its own holder (Data -> .) is already held: a second lock of ours would refuse us.
    if (!holder.valid() || identityOf(holder.get()) == m_meeting.front())
        return Outcome::Acquired;
    // Only a copy that claimed a library not yet made holds this folder alone; a folder that cannot be
    // locked at all leaves the library's own lock to do the work.
    if (lock(holder, LOCK_SH, holderPath) == Outcome::HeldByAnotherCopy) {
        m_held.clear();
        return Outcome::HeldByAnotherCopy;
    }
    m_problem.clear();
    return Outcome::Acquired;
}

// FIXME: NFS emulates flock with byte-range locks, which refuse an exclusive lock on a descriptor not open
// for writing, and a folder cannot be: there the lock is unusable and the program runs unguarded. A lock
// file inside the library would serve on NFS (a file opened for writing), at the cost the comment in the
// header gives.
LibraryLock::Outcome LibraryLock::lock(base::UniqueFd &folder, int operation, const QString &path)
{
    const FolderIdentity identity = identityOf(folder.get());
    if (::flock(folder.get(), operation | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            m_meeting = {identity};
            return Outcome::HeldByAnotherCopy;
        }
        m_problem = QStringLiteral("%1: %2").arg(base::shownFileName(path), base::systemErrorText(errno));
        return Outcome::Unusable;
    }
    m_held.push_back(std::move(folder));
    m_meeting.push_back(identity);
    return Outcome::Acquired;
}

} // namespace library
