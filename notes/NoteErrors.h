#pragma once

#include "base/FileMessages.h"

#include <QString>

// The user-facing reasons of the note file: the shared file-system texts with the C library's text for the
// error, and the one reason only a note has.
namespace notes {

QString cannotOpenFile(const QString &path, int error);
QString cannotCreateFile(const QString &path, int error);
QString notUtf8();

} // namespace notes
