#include "library/LibraryRoot.h"

#include "base/FileNames.h"

#include <QCoreApplication>

#include <climits>
#include <unistd.h>

namespace library {

QString dataRootOf(const QString &executablePath)
{
    QString root = folderPart(executablePath);
    root += DataFolderName;
    return root;
}

QString DataRoot()
{
    // Read as the file system's bytes: applicationFilePath would turn a folder name that is not UTF-8 into
    // U+FFFD, and every path of the library would then name nothing.
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable);
    if (length <= 0 || length >= ssize_t(sizeof executable))
        return dataRootOf(QCoreApplication::applicationFilePath());
    return dataRootOf(base::decodeFileName(QByteArrayView(executable, length)));
}

bool isNotePath(QStringView path)
{
    return path.endsWith(NoteExtension, Qt::CaseSensitive);
}

QString namePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

} // namespace library
