#include "notes/NoteErrors.h"

#include "base/FileNames.h"

namespace notes {

QString cannotOpenFile(const QString &path, int error)
{
    return base::cannotOpenFile(base::shownFileName(path), base::systemErrorText(error));
}

QString cannotCreateFile(const QString &path, int error)
{
    return base::cannotCreateFile(base::shownFileName(path), base::systemErrorText(error));
}

QString notUtf8()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}

} // namespace notes
