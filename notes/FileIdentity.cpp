#include "notes/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace notes {

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    FileIdentity identity;
    identity.exists = true;
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    return identity;
}

} // namespace notes
