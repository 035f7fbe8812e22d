#pragma once

#include "base/FileNames.h"

#include <QString>

#include <cstring>

// The user-facing texts of failed file-system steps, one copy for every layer: a note, a backup copy and a
// command all say "Cannot create file" the same way. The reason is the C library's text for the error.
namespace base {

// FIXME: the reason follows the C library's language setting, while the rest of a message stays as written,
// and the tests assume English reasons. It stays: the reason is the system's own word for the failure.
inline QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

inline QString cannotOpenFile(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}

inline QString cannotCreateFile(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

inline QString cannotCreateFolder(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create folder \"%1\". %2").arg(path, reason);
}

inline QString cannotRename(const QString &from, const QString &to, const QString &reason)
{
    return QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(from, to, reason);
}

inline QString cannotDeleteFile(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot delete file \"%1\". %2").arg(path, reason);
}

inline QString cannotDeleteFolder(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot delete folder \"%1\". %2").arg(path, reason);
}

// A failed step's whole message: message filled with the paths as the user sees them and the C library's text
// for error, e.g. describeFailure(cannotRename, EEXIST, from, to).
template <typename Message, typename... Paths>
QString describeFailure(Message message, int error, const Paths &...paths)
{
    return message(shownFileName(paths)..., systemErrorText(error));
}

} // namespace base
