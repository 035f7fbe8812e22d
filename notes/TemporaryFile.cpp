#include "notes/TemporaryFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace notes {
namespace {

// Opens a file only to lock or compare it: no FIFO can block the open, no link is followed.
constexpr int ProbeFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// FNV-1a: stable from run to run (Qt's hashes are seeded per process), which is what lets the next write
// of a note find the leftovers of killed ones.
std::uint64_t stableHash(const QByteArray &bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

bool nameHolds(int folder, const QByteArray &name, const struct stat &file)
{
    struct stat now {};
    return ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, file);
}

// The note, locked by us while leftovers are removed, or found missing. A writer that has exchanged its file
// with the note holds the lock of the file then standing at the note's name until it has checked the file
// that came out and removed it or swapped it back; that file waits unlocked under the writer's temporary
// name and must not be taken for a leftover. So leftovers go only while the note is locked by us and is still
// the file we locked, or is still missing: then no writer is between its exchange and its last step.
class NoteHold {
public:
    NoteHold(int folder, const QByteArray &name)
        : m_folder(folder)
        , m_name(name)
    {
        const int fd = ::openat(folder, name.constData(), ProbeFlags);
        if (fd < 0) {
            m_missing = errno == ENOENT;
            return;
        }
        base::UniqueFd file(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &m_status) == 0)
            m_file = std::move(file);
    }

    bool held() const { return m_missing || m_file.valid(); }

    bool unchanged() const
    {
        if (m_missing) {
            struct stat status {};
            return ::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        }
        return m_file.valid() && nameHolds(m_folder, m_name, m_status);
    }

private:
    int m_folder;
    QByteArray m_name;
    base::UniqueFd m_file;
    struct stat m_status {};
    bool m_missing = false;
};

// Removes the file at name when no writer holds its lock. The lock is taken first and the name checked after,
// while it is held: a writer that created the file a moment ago and has not locked it yet finds its name taken
// from it and moves on to another.
void removeLeftover(int folder, const QByteArray &name, const NoteHold &note)
{
    const int fd = ::openat(folder, name.constData(), ProbeFlags);
    if (fd < 0)
        return;
    const base::UniqueFd file(fd);
    struct stat status {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0)
        return; // a live writer's
    if (nameHolds(folder, name, status) && note.unchanged())
        (void)::unlinkat(folder, name.constData(), 0); // best effort: a leftover that stays harms no note
}

// Creates and locks the file at name: 0, EEXIST when the name belongs to another writer, or the errno of a
// failed step.
int claim(int folder, const QByteArray &name, mode_t mode, base::UniqueFd &claimed)
{
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    base::UniqueFd file(fd);
    // A file system without locks (ENOLCK, EOPNOTSUPP) still gets its notes written: only the protection
    // against a second writer is lost there. A writer removing the file as a leftover holds the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return EEXIST;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (!nameHolds(folder, name, status))
        return EEXIST; // removed as a leftover before we locked it; the name is not ours to clean up
    claimed = std::move(file);
    return 0;
}

} // namespace

QByteArray TemporaryFile::name(const QByteArray &noteName, int slot)
{
    char text[32];
    std::snprintf(text, sizeof text, ".qm-%016llx-%d.tmp", static_cast<unsigned long long>(stableHash(noteName)), slot);
    return text;
}

int TemporaryFile::create(int folder, const QByteArray &noteName, mode_t mode)
{
    m_folder = folder;
    const NoteHold note(folder, noteName);
    for (int slot = 0; slot < Slots; ++slot) {
        const QByteArray candidate = name(noteName, slot);
        if (note.held())
            removeLeftover(folder, candidate, note);
        if (m_file.valid())
            continue;
        const int error = claim(folder, candidate, mode, m_file);
        if (error == 0)
            m_name = candidate;
        else if (error != EEXIST)
            return error;
    }
    return m_file.valid() ? 0 : EBUSY;
}

bool TemporaryFile::isThisFile(const struct stat &status) const
{
    struct stat ours {};
    return m_file.valid() && ::fstat(m_file.get(), &ours) == 0 && sameFile(status, ours);
}

bool TemporaryFile::holdsOurs() const
{
    struct stat status {};
    return !m_name.isEmpty() && ::fstatat(m_folder, m_name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
           && isThisFile(status);
}

bool TemporaryFile::standsAt(const QByteArray &noteName) const
{
    struct stat status {};
    return ::fstatat(m_folder, noteName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && isThisFile(status);
}

void TemporaryFile::remove()
{
    if (holdsOurs())
        (void)::unlinkat(m_folder, m_name.constData(), 0); // best effort: one that stays is a leftover
    m_name.clear();
    m_file = base::UniqueFd();
}

} // namespace notes
