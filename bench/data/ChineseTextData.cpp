/*
 * Builds a note of random Chinese prose once and afterwards returns the path of the existing file.
 * That check goes by name alone, so another size or character set needs another name. QSaveFile
 * puts the note in place only on commit, so an interrupted run leaves no partial one to be reused.
 */
#include "bench/data/ChineseTextData.h"

#include "bench/data/BenchData.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <random>

namespace bench {
namespace {

QString chineseProse(const QString &characters, qsizetype bytes)
{
    std::mt19937 random(20270102); // fixed seed: the same note on every run
    // Needs at least one character: an empty string would make the range 0 to -1.
    std::uniform_int_distribution<qsizetype> pick(0, characters.size() - 1);
    std::uniform_int_distribution<int> lineLength(20, 60);
    std::uniform_int_distribution<int> clauseLength(4, 12);
    QString text;
    // Three UTF-8 bytes per character of the block.
    while (text.size() * 3 < bytes) {
        const int length = lineLength(random);
        int clause = clauseLength(random);
        for (int i = 0; i < length; ++i) {
            text += characters.at(pick(random));
            // A clause that ends on the line's last character gets no comma, since the full stop
            // follows at once.
            if (--clause == 0 && i + 1 < length) {
                text += u'，';
                clause = clauseLength(random);
            }
        }
        text += u"。\n";
    }
    return text;
}

} // namespace

QString chineseTextNotePath(const QString &name, const QString &characters, int kib)
{
    const QString path = QDir(benchDataFolder()).absoluteFilePath(name);
    if (QFileInfo::exists(path))
        return path;
    QSaveFile file(path);
    const QByteArray bytes = "\xEF\xBB\xBF" + chineseProse(characters, qsizetype(kib) * 1024).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("Cannot generate the benchmark note %s", qPrintable(path));
    return path;
}

} // namespace bench
