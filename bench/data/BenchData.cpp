#include "bench/data/BenchData.h"

#include <QDir>
#include <QFile>

namespace bench {

QString benchDataFolder()
{
    QString folder = qEnvironmentVariable("QUILLMERE_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::current().absoluteFilePath(QStringLiteral("bench-data"));
    QDir().mkpath(folder);
    return folder;
}

QString generatedLibrary(const QString &name, const std::function<void(const QString &root)> &write)
{
    const QString base = benchDataFolder() + u'/' + name + u'/';
    const QString root = base + "Data/";
    const QString marker = base + "complete";
    if (!QFile::exists(marker)) {
        QDir(root).removeRecursively();
        write(root);
        QFile done(marker);
        done.open(QIODevice::WriteOnly);
    }
    return root;
}

} // namespace bench
