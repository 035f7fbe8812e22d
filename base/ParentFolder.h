#pragma once

#include <QByteArray>

// Notes may lie deeper than PATH_MAX (4,096 bytes), which a single system call refuses with "File name too
// long". Every file operation therefore opens the folder that holds its entry and acts by name inside it
// (openat, renameat, unlinkat...): only the walk to that folder ever sees the whole path.
namespace base {

// A descriptor that is closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.release()) {}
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

} // namespace base
