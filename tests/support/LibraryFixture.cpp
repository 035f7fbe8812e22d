#include "support/LibraryFixture.h"

#include "support/Bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

LibraryFixture::LibraryFixture() : m_root(m_dir.path() + QStringLiteral("/Data/"))
{
    EXPECT_TRUE(m_dir.isValid());
    EXPECT_TRUE(QDir().mkpath(m_root));
}

void LibraryFixture::folder(const QString &relative) const
{
    ASSERT_TRUE(QDir().mkpath(path(relative))) << relative.toStdString();
}

void LibraryFixture::file(const QString &relative, const QByteArray &bytes) const
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path())) << relative.toStdString();
    testsupport::writeBytes(path(relative), bytes);
}

void LibraryFixture::link(const QString &relative, const QString &target) const
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path())) << relative.toStdString();
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()), 0)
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
        entries << relative + QStringLiteral(" = ") +
                       (content == testsupport::ByteOrderMark ? QStringLiteral("<bom>") : QString::fromUtf8(content));
    }
    entries.sort();
    return entries;
}
