#include "notes/ConflictCopy.h"

#include "notes/NoteErrors.h"

#include "base/FileNames.h"

#include <cerrno>

namespace notes {
namespace {

constexpr qsizetype MaxNameBytes = 255;

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The longest start of bytes that fits maxBytes without splitting a UTF-8 character.
QByteArray cutAtCharacter(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype end = maxBytes;
    while (end > 0 && isContinuationByte(bytes[end]))
        --end;
    return bytes.left(end);
}

} // namespace

QByteArray conflictCopyName(const QByteArray &noteName, const QDateTime &when)
{
    const QByteArray suffix = QStringLiteral(" (冲突副本 %1).txt").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss"))).toUtf8();
    const QByteArray stem = noteName.endsWith(".txt") ? noteName.chopped(4) : noteName;
    return cutAtCharacter(stem, MaxNameBytes - suffix.size()) + suffix;
}

base::Result<QString> writeConflictCopy(const QString &notePath, const QString &fallbackFolder, const char *text,
                                        std::size_t size, LineBreak form, const QDateTime &when)
{
    const qsizetype slash = notePath.lastIndexOf(u'/');
    const QString noteFolder = notePath.left(slash + 1);
    const QByteArray name = conflictCopyName(base::encodeFileName(notePath.mid(slash + 1)), when);
    const bool folderGone = !FileIdentity::of(noteFolder.isEmpty() ? QStringLiteral(".") : noteFolder + u'.').exists;
    if (folderGone && fallbackFolder.isEmpty()) // never a copy in whatever the working folder happens to be
        return base::failure(cannotCreateFile(noteFolder + base::decodeFileName(name), ENOENT));
    const QString copyPath = (folderGone ? fallbackFolder : noteFolder) + base::decodeFileName(name);
    const base::Result<FileIdentity> written = writeNewNote(copyPath, text, size, form);
    if (!written)
        return base::failure(written.error());
    return copyPath;
}

} // namespace notes
