#pragma once

#include "base/ParentFolder.h"
#include "base/Result.h"

#include <QString>

#include <cstddef>

namespace notes {

// The reader takes the file in steps of this many bytes: small enough for the bytes to be still in the
// processor's cache when they are decoded right after the read, big enough to keep system calls rare.
inline constexpr std::size_t ReadChunkSize = std::size_t(256) * 1024;

// A note open for reading, with its size when it was opened.
struct OpenedNote {
    base::UniqueFd file;
    std::size_t size = 0;
};

// Opens the note at path as readNote does: a regular file only (a folder, pipe or device is refused, and
// nothing blocks), a path longer than PATH_MAX by name inside its folder. Fails with "Cannot open file
// "<path>". <strerror>".
base::Result<OpenedNote> openNote(const QString &path);

// Reads at most size bytes; 0 or the errno of a failed read. got is 0 at the end of the file.
int readSome(int fd, char *buffer, std::size_t size, std::size_t &got);

} // namespace notes
