#pragma once

#include <QString>
#include <QStringView>

// Where the library lives and the plain-text rules for the paths built from it. Every path joins with "/".
namespace library {

inline constexpr QStringView DataFolderName = u"Data/";
inline constexpr QStringView NoteExtension = u".txt";

// The folder of the executable at executablePath, with its trailing "/", followed by DataFolderName.
QString dataRootOf(const QString &executablePath);
// dataRootOf the running program's executable: the library beside it, whatever the working folder.
QString DataRoot();

// True when path's last four characters are exactly ".txt" (letter case counts); nothing else is consulted.
bool isNotePath(QStringView path);
// The text after the last "/", and the text up to and including it.
QString namePart(const QString &path);
QString folderPart(const QString &path);

} // namespace library
