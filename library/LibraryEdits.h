#pragma once

#include "base/Result.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

// The file-system steps of the create, rename and delete commands. Paths are used exactly as given: encoded
// with base::encodeFileName, so a name that is not UTF-8 reaches the file system as the bytes it was read as,
// and acted on relative to the folder that holds them, so a path longer than PATH_MAX works too. A failed
// step's error is the whole message for the user, with the C library's text for the reason: "Cannot create
// folder "<path>". Permission denied", "Cannot rename "<from>" to "<to>". File exists", "Cannot delete file
// "<path>". …", "Cannot delete folder "<path>". Directory not empty".
namespace library {

using EditResult = base::Result<>;

// True when a folder, or a link that resolves to one, is at path. A file there does not count.
bool folderExists(const QString &path);
// True when something other than a folder is at path, links followed. A folder there does not count.
bool fileExists(const QString &path);

// True when anything at all is at path, not following a link: a dangling link takes a name as much as a note
// or a folder does.
bool nameTaken(const QString &path);

// True when name can be used as one entry name inside a folder: not empty, no "/" or "\", no NUL (which would
// cut the path short at the system call), and neither "." nor "..".
bool isValidSingleName(QStringView name);

// Makes the one folder at path (its parent must exist). Fails when anything is already there.
EditResult createFolder(const QString &path);
// Succeeds at once when a folder is at path, otherwise createFolder.
EditResult ensureFolder(const QString &path);

// Gives the file or folder at from the path to, in the same file system. Never replaces anything at to: a file,
// a folder (empty or not) or a dangling link there makes it fail with "File exists" and both stay as they were.
EditResult moveEntry(const QString &from, const QString &to);
// moveEntry's way on file systems without RENAME_NOREPLACE, with the same promise: a folder first reserves the
// new name with an empty folder of its own, which rename(2) may then replace; a file first takes the new name
// as a second link. Only where neither is possible does a plain rename follow a check that the name is free.
EditResult moveEntryReservingName(const QString &from, const QString &to);

// Removes the folder at path only when it holds no entry at all (hidden ones count).
EditResult removeEmptyFolder(const QString &path);
// Removes the file or link at path (never a folder).
EditResult removeFile(const QString &path);

// The backup folder of the library: dataRoot (ending with "/") followed by "_bak".
QString backupFolderOf(const QString &dataRoot);
// The backup name of the note noteName deleted on day, its numberedName for number: "20240307删除_plan.txt",
// "20240307删除_plan (2).txt". A name that would take more than the file system's 255 bytes loses the end of the
// note's stem, cut at a character boundary; the date, the number and ".txt" stay.
QString backupNameOf(const QString &noteName, QDate day, int number = 1);
// name for number 1; for 2 and up " (number)" goes before a final ".txt", or at the end when there is none.
QString numberedName(const QString &name, int number);

// Copies the note at notePath into the backup folder of dataRoot under backupNameOf its name and day, creating
// the backup folder when missing. An existing backup is never replaced: the copy takes the first free number.
// The copy has all of the note's bytes and is durable (base/DurableFile.h) before its path is returned; on
// failure ("Cannot create file "<path>". No space left on device") no partial copy is left and the note is
// untouched.
base::Result<QString> copyNoteForBackup(const QString &notePath, const QString &dataRoot, QDate day);

} // namespace library
