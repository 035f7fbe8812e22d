#include "notes/NoteErrors.h"

namespace notes {

QString cannotOpenFile(const QString &path, int error)
{
    return base::describeFailure(base::cannotOpenFile, error, path);
}

QString cannotCreateFile(const QString &path, int error)
{
    return base::describeFailure(base::cannotCreateFile, error, path);
}

QString notUtf8()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

} // namespace notes
