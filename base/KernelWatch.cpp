#include "base/KernelWatch.h"

#include "base/ParentFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>

namespace base {

int watchDescriptor(int inotify, int descriptor, std::uint32_t events)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    return ::inotify_add_watch(inotify, link, events);
}

int watchEntry(int inotify, const QByteArray &path, std::uint32_t events)
{
    const int wd = ::inotify_add_watch(inotify, path.constData(), events);
    if (wd >= 0 || errno != ENAMETOOLONG)
        return wd;
    // O_PATH only names the entry: no read access is needed, and a fifo or device is not opened.
    const OpenedFile entry = openEntry(path, O_PATH | O_CLOEXEC);
    if (!entry.file.valid()) {
        errno = entry.error;
        return -1;
    }
    return watchDescriptor(inotify, entry.file.get(), events);
}

} // namespace base
