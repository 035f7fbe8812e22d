#include "NoteFixture.h"

#include <QDir>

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
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
}

} // namespace notes::test
