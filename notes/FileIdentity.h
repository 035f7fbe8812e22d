#pragma once

#include <QString>

#include <cstdint>

struct stat;

namespace notes {

// What a note file looked like after our last read or write. Any difference later means another program
// replaced, rewrote or deleted the note, and autosave must not overwrite it with older text. The change time
// is part of it because no program can set it back: a copy that keeps size and modification time
// (`cp -p`, `rsync -t --inplace`) still moves it.
struct FileIdentity {
    bool exists = false;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds
    std::int64_t changedNs = 0;  // status change time, nanoseconds
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileIdentity &) const = default;
    // The same file with the same bytes, its change time left out: renaming a file moves that time.
    bool sameApartFromChangeTime(const FileIdentity &other) const;

    // The identity of the file at path, links followed; exists is false when there is no such file.
    static FileIdentity of(const QString &path);
    static FileIdentity of(const struct stat &status);
};

// Why a guarded write left the note alone although nothing failed.
enum class OutsideChange {
    None,
    Changed, // another file, or other bytes, stand at the name
    Removed, // nothing stands at the name any more
};

} // namespace notes
