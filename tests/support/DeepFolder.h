#pragma once

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A chain of levels folders of 240-byte names below root, whose path soon outgrows PATH_MAX: built and
// removed through descriptors, as path-based calls (QDir, QTemporaryDir's clean-up) refuse such paths.
class DeepFolder {
public:
    DeepFolder(const QString &root, int levels)
        : m_root(root)
        , m_name(240, 'd')
    {
        int fd = ::open(base::encodeFileName(root).constData(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < levels && fd >= 0; ++level) {
            EXPECT_EQ(::mkdirat(fd, m_name.constData(), 0755), 0);
            const int next = ::openat(fd, m_name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            m_relative += QString::fromLatin1(m_name) + u'/';
        }
        ::close(fd);
        m_relative.chop(1);
    }
    ~DeepFolder()
    {
        const int fd = ::open(base::encodeFileName(m_root).constData(), O_RDONLY | O_DIRECTORY);
        removeBelow(fd, m_name.constData());
        ::close(fd);
    }
    // The chain's path relative to root, no trailing "/".
    QString relative() const { return m_relative; }

    // The entries of the deepest folder.
    QStringList entries() const
    {
        const base::ParentFolder at = base::openParentFolder(base::encodeFileName(m_root + m_relative + "/x"));
        QStringList names;
        DIR *listing = at.folder.valid() ? ::fdopendir(::dup(at.folder.get())) : nullptr;
        while (const dirent *entry = listing ? ::readdir(listing) : nullptr) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QString::fromUtf8(entry->d_name);
        }
        if (listing)
            ::closedir(listing);
        return names;
    }

private:
    static void removeBelow(int at, const char *name)
    {
        const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        // Best-effort clean-up: what stays is in the test's own temporary folder.
        if (fd < 0) {
            (void)::unlinkat(at, name, 0);
            return;
        }
        DIR *listing = ::fdopendir(::dup(fd));
        QList<QByteArray> names;
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        }
        ::closedir(listing);
        for (const QByteArray &below : names)
            removeBelow(fd, below.constData());
        ::close(fd);
        (void)::unlinkat(at, name, AT_REMOVEDIR);
    }

    QString m_root;
    QByteArray m_name;
    QString m_relative;
};
