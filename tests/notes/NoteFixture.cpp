#include "NoteFixture.h"

#include <QDir>

#include <utility>

namespace notes {

void PrintTo(LineBreak form, std::ostream *out)
{
    switch (form) {
    case LineBreak::Dos:
        *out << "Dos";
        return;
    case LineBreak::Unix:
        *out << "Unix";
        return;
    case LineBreak::Mac:
        *out << "Mac";
        return;
    case LineBreak::Unicode:
        *out << "Unicode";
        return;
    }
}

void PrintTo(NoteDecoder::Engine engine, std::ostream *out)
{
    *out << (engine == NoteDecoder::Engine::Portable ? "portable" : "fastest");
}

} // namespace notes

namespace notes::test {

QByteArray hex(const char *pairs)
{
    return QByteArray::fromHex(QByteArray(pairs).replace(' ', QByteArray()));
}

QString NoteFolder::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString NoteFolder::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString filePath = path(name);
    testsupport::writeBytes(filePath, bytes);
    return filePath;
}

QStringList NoteFolder::entries() const
{
    return QDir(m_dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString nameOfBytes(int bytes, const QString &character)
{
    const int unit = int(character.toUtf8().size());
    const int stemBytes = bytes - 4;
    const QString stem = character.repeated(stemBytes / unit) + QString(stemBytes % unit, u'a');
    return stem + QStringLiteral(".txt");
}

AtMoment::AtMoment(AtomicReplace::Moment moment, std::function<void()> change)
    : m_moment(moment)
{
    AtomicReplace::setHookForTesting(moment, [change = std::move(change), fired = false](const QByteArray &) mutable {
        if (!std::exchange(fired, true))
            change();
    });
}

AtMoment::~AtMoment()
{
    AtomicReplace::setHookForTesting(m_moment, {});
}

void waitForTimestampTick(const timespec &time)
{
    timespec now{};
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec <= time.tv_nsec));
}

} // namespace notes::test
