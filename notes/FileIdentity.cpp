#include "notes/FileIdentity.h"

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <sys/stat.h>

namespace notes {
namespace {

std::int64_t nanoseconds(const timespec &time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat status {};
    if (base::statEntry(base::encodeFileName(path), status, base::Links::Follow) != 0)
        return {};
    return of(status);
}

bool FileIdentity::sameApartFromChangeTime(const FileIdentity &other) const
{
    FileIdentity withOtherTime = *this;
    withOtherTime.changedNs = other.changedNs;
    return withOtherTime == other;
}

FileIdentity FileIdentity::of(const struct stat &status)
{
    FileIdentity identity;
    identity.exists = true;
    identity.modifiedNs = nanoseconds(status.st_mtim);
    identity.changedNs = nanoseconds(status.st_ctim);
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    return identity;
}

} // namespace notes
