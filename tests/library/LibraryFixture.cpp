#include "LibraryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "base/FileNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using library::LibraryTree;
using library::NodeIndex;

LibraryFixture::LibraryFixture()
{
    EXPECT_TRUE(m_dir.isValid());
}

QString LibraryFixture::root() const
{
    return m_dir.path() + u'/';
}

QString LibraryFixture::path(const QString &relative) const
{
    return root() + relative;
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

QStringList describe(const LibraryTree &tree)
{
    QStringList rows;
    for (NodeIndex node = 0; node < tree.size(); ++node)
        rows << tree.relativePath(node) + QLatin1String(tree.kind(node) == library::NodeKind::Folder ? "/" : "");
    return rows;
}

QStringList describeIcons(const LibraryTree &tree)
{
    QStringList rows = describe(tree);
    for (NodeIndex node = 0; node < tree.size(); ++node)
        rows[node] += u' ' + QString::number(static_cast<int>(tree.icon(node)));
    return rows;
}
