#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>

#include <sys/stat.h>

// Byte-level helpers shared by the editor and session tests.
namespace editortest {

inline const QByteArray kMark("\xEF\xBB\xBF");

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test fixture %s", qPrintable(path));
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Waits until the clock that stamps files has passed the change time of path, so the next change of that
// file gets a later change time (file times advance in coarse ticks of a few milliseconds).
inline void waitForFileClockPast(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("cannot stat test fixture %s", qPrintable(path));
    timespec now {};
    do
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec < status.st_ctim.tv_sec
           || (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec <= status.st_ctim.tv_nsec));
}

} // namespace editortest
