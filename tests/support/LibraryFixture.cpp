#include "support/LibraryFixture.h"

#include "support/Bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "base/FileNames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LibraryFixture::LibraryFixture()
    : m_root(m_dir.path() + QStringLiteral("/Data/"))
{
    EXPECT_TRUE(m_dir.isValid());
    EXPECT_TRUE(QDir().mkpath(m_root));
}

// Built with the raw bytes (base::encodeFileName), so names may hold escaped bytes that are not UTF-8.
void LibraryFixture::folder(const QString &relative) const
{
    QByteArray made;
    for (const QByteArray &component : base::encodeFileName(relative).split('/')) {
        if (component.isEmpty())
            continue;
        made += '/' + component;
        const QByteArray full = base::encodeFileName(root()) + made.mid(1);
        ASSERT_TRUE(::mkdir(full.constData(), 0755) == 0 || errno == EEXIST) << full.toStdString();
    }
}

void LibraryFixture::file(const QString &relative, const QByteArray &bytes) const
{
    folder(relative.left(relative.lastIndexOf(u'/') + 1));
    const int fd = ::open(base::encodeFileName(path(relative)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << relative.toStdString();
    EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    ::close(fd);
}

void LibraryFixture::link(const QString &relative, const QString &target) const
{
    folder(relative.left(relative.lastIndexOf(u'/') + 1));
    ASSERT_EQ(::symlink(base::encodeFileName(target).constData(), base::encodeFileName(path(relative)).constData()), 0)
        << relative.toStdString();
}

void LibraryFixture::make(const QStringList &entries) const
{
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/'))
            folder(entry);
        else
            file(entry, entry.toUtf8());
    }
}

QByteArray LibraryFixture::bytes(const QString &relative) const
{
    return testsupport::readBytes(path(relative));
}

QStringList LibraryFixture::snapshot() const
{
    QStringList entries;
    const QDir root(m_root);
    QDirIterator it(m_root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            entries << relative + u'/';
            continue;
        }
        const QByteArray content = bytes(relative);
        entries << relative + QStringLiteral(" = ")
                       + (content == testsupport::ByteOrderMark ? QStringLiteral("<bom>") : QString::fromUtf8(content));
    }
    entries.sort();
    return entries;
}
