#include "notes/ConflictCopy.h"

#include "notes/NoteErrors.h"

#include "base/FileNames.h"

#include <cerrno>

namespace notes {
namespace {

constexpr int MaxCopiesInOneSecond = 99;

} // namespace

QByteArray conflictCopyName(const QByteArray &noteName, const QDateTime &when, int number)
{
    QString decoration = QStringLiteral(" (冲突副本 %1)").arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (number > 1)
        decoration += QStringLiteral(" (%1)").arg(number);
    const QByteArray suffix = (decoration + QStringLiteral(".txt")).toUtf8();
    const QByteArray stem = noteName.endsWith(".txt") ? noteName.chopped(4) : noteName;
    return base::cutNameBytes(stem, base::MaxNameBytes - suffix.size()) + suffix;
}

base::Result<QString> writeConflictCopy(const QString &notePath, const QString &fallbackFolder, const char *text,
                                        std::size_t size, LineBreak form, const QDateTime &when)
{
    const qsizetype slash = notePath.lastIndexOf(u'/');
    const QString noteFolder = notePath.left(slash + 1);
    const QByteArray noteName = base::encodeFileName(notePath.mid(slash + 1));
    const bool folderGone = !FileIdentity::of(noteFolder.isEmpty() ? QStringLiteral(".") : noteFolder + u'.').exists;
    if (folderGone && fallbackFolder.isEmpty()) // never a copy in whatever the working folder happens to be
        return base::failure(
            cannotCreateFile(noteFolder + base::decodeFileName(conflictCopyName(noteName, when)), ENOENT));
    const QString folder = folderGone ? fallbackFolder : noteFolder;
    // Two programs that share the library through a sync tool may keep a copy of the same note in the same
    // second, and one copy arrives beside the other: the later one takes the next number, never its place.
    for (int number = 1;; ++number) {
        const QString copyPath = folder + base::decodeFileName(conflictCopyName(noteName, when, number));
        const GuardedWrite written = writeNewNote(copyPath, text, size, form);
        if (written.written)
            return copyPath;
        // Our bytes standing at the name after a failed last step make that name ours, not taken by another.
        if (written.replacedAnyway.exists || number == MaxCopiesInOneSecond || !FileIdentity::of(copyPath).exists)
            return base::failure(written.written.error());
    }
}

} // namespace notes
