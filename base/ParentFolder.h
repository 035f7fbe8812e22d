#pragma once

#include <QByteArray>

#include <cerrno>
#include <sys/types.h>

struct stat;

// Notes may lie deeper than PATH_MAX (4,096 bytes), which a single system call refuses with "File name too
// long". Every file operation therefore opens the folder that holds its entry and acts by name inside it
// (openat, renameat, unlinkat...): only the walk to that folder ever sees the whole path.
namespace base {

// A descriptor that is closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {}
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(other.release())
    {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

struct ParentFolder {
    UniqueFd folder; // open for reading (so it can be flushed), close-on-exec; invalid on failure
    QByteArray name; // the path's last component, to use with the *at calls
    int error = 0;   // errno of the step that failed
};

// Opens the folder that holds the last component of path (absolute, or relative to the working folder) and
// gives that component. Links on the way are followed as any lookup would. A path longer than the kernel
// takes at once is walked one component at a time. A path ending in "/" has an empty name.
ParentFolder openParentFolder(const QByteArray &path);
// The same for a folder to be opened by name in its parent: trailing "/" are ignored, and the root's name is ".".
ParentFolder openParentOfFolder(QByteArray folder);

// Opens the folder that holds path's last component, then runs act(folder, name) there: a system call by name
// (mkdirat, unlinkat, fstatat...) that answers 0, or -1 with errno set. Gives 0 or the errno of the step that
// failed.
template <typename Act>
int atParentFolder(const QByteArray &path, Act &&act)
{
    const ParentFolder at = openParentFolder(path);
    if (!at.folder.valid())
        return at.error;
    return act(at.folder.get(), at.name.constData()) == 0 ? 0 : errno;
}

enum class Links { Follow, Keep };

// The status of the entry at path; with Links::Keep a link's own. 0 or the errno of the failed step (ENOENT for
// a path ending in "/").
int statEntry(const QByteArray &path, struct stat &status, Links links);

struct OpenedFile {
    UniqueFd file; // invalid on failure
    int error = 0; // errno of the step that failed
};

// Opens the entry at path with open(2)'s flags and mode; a path longer than the kernel takes at once is opened
// by name in its folder.
OpenedFile openEntry(const QByteArray &path, int flags, mode_t mode = 0);

} // namespace base
