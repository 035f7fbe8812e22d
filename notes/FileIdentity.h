#pragma once

#include <QString>

#include <cstdint>

namespace notes {

// What a note file looked like after our last read or write. Any difference later means another program
// replaced, rewrote or deleted the note, and autosave must not overwrite it with older text.
struct FileIdentity {
    bool exists = false;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileIdentity &) const = default;

    // The identity of the file at path, links followed; exists is false when there is no such file.
    static FileIdentity of(const QString &path);
};

} // namespace notes
