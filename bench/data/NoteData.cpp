#include "bench/data/NoteData.h"

#include "bench/data/BenchData.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {
namespace {

// splitmix64: tiny, fast and the same on every platform, unlike the std distributions.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int between(int low, int high) { return low + static_cast<int>(next() % std::uint64_t(high - low + 1)); }

private:
    std::uint64_t m_state;
};

void appendCjk(std::string &out, char32_t c)
{
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
}

// About 60 to 100 characters of ASCII words and runs of common CJK ideographs, then ending.
void appendLine(std::string &out, Random &random, std::string_view ending)
{
    const int length = random.between(60, 100);
    int characters = 0;
    while (characters < length) {
        if (random.next() % 2 == 0) {
            const int word = std::min(random.between(2, 9), length - characters);
            for (int i = 0; i < word; ++i)
                out += char('a' + random.next() % 26);
            characters += word;
        } else {
            const int run = std::min(random.between(2, 6), length - characters);
            for (int i = 0; i < run; ++i)
                appendCjk(out, char32_t(0x4E00 + random.next() % (0x9FA5 - 0x4E00)));
            characters += run;
        }
        if (characters < length) {
            out += ' ';
            ++characters;
        }
    }
    out += ending;
}

// Writes through QSaveFile so a benchmark program running beside another never sees half a note.
// ending follows every run of words: CR LF for a note of short lines, a space for a note of one long line.
bool generateNote(const QString &path, qint64 bytes, std::string_view ending)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    Random random(0x0A11CE5EEDULL ^ std::uint64_t(bytes));
    std::string chunk = "\xEF\xBB\xBF";
    qint64 written = 0;
    constexpr std::size_t ChunkSize = 1 << 20;
    while (written + qint64(chunk.size()) < bytes) {
        appendLine(chunk, random, ending);
        if (chunk.size() >= ChunkSize) {
            if (file.write(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()))
                return false;
            written += qint64(chunk.size());
            chunk.clear();
        }
    }
    if (!chunk.ends_with('\n'))
        chunk += "\r\n"; // a note ends its last line, as editors leave it
    if (file.write(chunk.data(), qint64(chunk.size())) != qint64(chunk.size()))
        return false;
    return file.commit();
}

QString notePath(const QString &name, qint64 bytes, std::string_view ending = "\r\n")
{
    const QString path = QDir(benchDataFolder()).absoluteFilePath(name);
    if (!QFileInfo::exists(path) && !generateNote(path, bytes, ending))
        qFatal("Cannot generate the benchmark note %s", qPrintable(path));
    return path;
}

} // namespace

QString benchNotePath(int megabytes)
{
    return notePath(QStringLiteral("note-%1mb.txt").arg(megabytes), qint64(megabytes) << 20);
}

QString benchLongLineNotePath(int megabytes)
{
    return notePath(QStringLiteral("note-%1mb-one-line.txt").arg(megabytes), qint64(megabytes) << 20, " ");
}

QString benchSmallNotePath()
{
    return notePath(QStringLiteral("note-10kb.txt"), qint64(10) << 10);
}

} // namespace bench
