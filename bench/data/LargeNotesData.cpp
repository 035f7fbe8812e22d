#include "bench/data/LargeNotesData.h"

#include "bench/data/Baselines.h"
#include "bench/data/BenchData.h"
#include "bench/data/LibraryData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace bench {

namespace {

constexpr int Times = 10;
const QByteArray Mark = "\xEF\xBB\xBF";

QByteArray tenfold(const QByteArray &note)
{
    const bool marked = note.startsWith(Mark);
    const QByteArray text = marked ? note.mid(Mark.size()) : note;
    return (marked ? Mark : QByteArray()) + text.repeated(Times);
}

void copyEnlarged(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("Cannot write %s", qPrintable(target));
        const QByteArray bytes = fileBytes(source);
        out.write(source.endsWith(QLatin1String(".txt")) ? tenfold(bytes) : bytes);
    }
}

} // namespace

QString benchLargeNotesLibraryRoot()
{
    return generatedLibrary(QStringLiteral("library-x10"),
                            [](const QString &root) { copyEnlarged(benchLibraryRoot(), root); });
}

} // namespace bench
