#pragma once

#include "notes/NoteFile.h"

#include "base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>

// When another program changed or removed a note while it was open, the editor's text is not written over
// it; it is kept in a new note beside it instead, so neither side's text is lost.
namespace notes {

// "<stem> (冲突副本 yyyyMMdd-HHmmss).txt" for a note named noteName (raw bytes, ".txt" dropped from the stem),
// "<stem> (冲突副本 yyyyMMdd-HHmmss) (2).txt" and on for a later number. The stem is cut at a character
// boundary so the name never exceeds 255 bytes.
QByteArray conflictCopyName(const QByteArray &noteName, const QDateTime &when, int number = 1);

// Writes text as a new note named by conflictCopyName, in the folder of notePath or, when that folder is
// gone, in fallbackFolder (ending in "/"). Never replaces anything already there: a name taken by another
// file gives way to the next number. Gives the copy's path, or the reason it could not be written.
base::Result<QString> writeConflictCopy(const QString &notePath, const QString &fallbackFolder, const char *text,
                                        std::size_t size, LineBreak form, const QDateTime &when);

} // namespace notes
