#include "library/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace library {

namespace {

// Room for about two hundred entries, a typical folder in one call; kept per depth and grown for big folders.
constexpr std::size_t FirstCapacity = std::size_t(8) * 1024;
// getdents64 fails unless one whole entry fits: 19 bytes, a name of up to 255 bytes and its NUL, aligned.
constexpr std::size_t RoomForAnEntry = 280;

} // namespace

bool FolderListing::open(int at, const char *name)
{
    close();
    m_fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    return m_fd >= 0;
}

void FolderListing::close()
{
    if (m_fd >= 0)
        (void)::close(m_fd); // a folder only read
    m_fd = -1;
    m_used = 0;
}

bool FolderListing::identity(dev_t &device, ino_t &inode) const
{
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

void FolderListing::readAll()
{
    m_used = 0;
    for (;;) {
        if (m_capacity - m_used < RoomForAnEntry)
            grow();
        const ssize_t got = ::getdents64(m_fd, m_buffer.get() + m_used, m_capacity - m_used);
        if (got <= 0)
            return;
        m_used += static_cast<std::size_t>(got);
    }
}

void FolderListing::grow()
{
    const std::size_t capacity = m_capacity == 0 ? FirstCapacity : 2 * m_capacity;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_used > 0)
        std::memcpy(buffer.get(), m_buffer.get(), m_used);
    m_buffer = std::move(buffer);
    m_capacity = capacity;
}

bool FolderListing::hasEntries() const
{
    bool found = false;
    forEach([&found](const Entry &entry) { found = found || !isSelfOrParent(entry); });
    return found;
}

FolderListing::Entry FolderListing::entryAt(std::size_t offset, std::size_t &next) const
{
    // The buffer holds whole dirent64 records laid out by the kernel; read the fields without assuming the
    // buffer's alignment.
    const char *record = m_buffer.get() + offset;
    unsigned short length = 0;
    std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
    next = offset + length;
    const char *name = record + offsetof(dirent64, d_name);
    return {std::string_view(name, std::strlen(name)), static_cast<unsigned char>(record[offsetof(dirent64, d_type)])};
}

} // namespace library
