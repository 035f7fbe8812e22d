#include "base/ParentFolder.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Walks folder, one component at a time, from the root or the working folder.
UniqueFd openFolderByComponents(const QByteArray &folder, int &error)
{
    UniqueFd current(::open(folder.startsWith('/') ? "/" : ".", FolderFlags));
    if (!current.valid()) {
        error = errno;
        return current;
    }
    for (const QByteArray &component : folder.split('/')) {
        if (component.isEmpty())
            continue;
        const int next = ::openat(current.get(), component.constData(), FolderFlags);
        if (next < 0) {
            error = errno;
            return UniqueFd();
        }
        current = UniqueFd(next);
    }
    return current;
}

} // namespace

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            (void)::close(m_fd); // as in the destructor
        m_fd = other.release();
    }
    return *this;
}

// No one to tell of a failed close here: a file written through the descriptor was flushed, and the flush
// checked, before.
UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        (void)::close(m_fd);
}

int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

ParentFolder openParentFolder(const QByteArray &path)
{
    ParentFolder result;
    const qsizetype slash = path.lastIndexOf('/');
    result.name = path.mid(slash + 1);
    QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash);
    if (slash == 0)
        folder = "/";
    if (folder.size() < PATH_MAX) {
        result.folder = UniqueFd(::open(folder.constData(), FolderFlags));
        if (result.folder.valid() || errno != ENAMETOOLONG) {
            result.error = result.folder.valid() ? 0 : errno;
            return result;
        }
    }
    result.folder = openFolderByComponents(folder, result.error);
    return result;
}

ParentFolder openParentOfFolder(QByteArray folder)
{
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    ParentFolder parent = openParentFolder(folder);
    if (parent.name.isEmpty())
        parent.name = ".";
    return parent;
}

int statEntry(const QByteArray &path, struct stat &status, Links links)
{
    const int flags = links == Links::Keep ? AT_SYMLINK_NOFOLLOW : 0;
    return atParentFolder(path, [&](int folder, const char *name) { return ::fstatat(folder, name, &status, flags); });
}

OpenedFile openEntry(const QByteArray &path, int flags, mode_t mode)
{
    OpenedFile opened;
    if (path.size() < PATH_MAX) {
        opened.file = UniqueFd(::open(path.constData(), flags, mode));
        if (opened.file.valid() || errno != ENAMETOOLONG) {
            opened.error = opened.file.valid() ? 0 : errno;
            return opened;
        }
    }
    const ParentFolder parent = openParentFolder(path);
    if (!parent.folder.valid()) {
        opened.error = parent.error;
        return opened;
    }
    opened.file = UniqueFd(::openat(parent.folder.get(), parent.name.constData(), flags, mode));
    opened.error = opened.file.valid() ? 0 : errno;
    return opened;
}

} // namespace base
