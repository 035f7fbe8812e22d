#pragma once

#include "notes/FileIdentity.h"

#include "base/ParentFolder.h"

#include <QByteArray>

#include <cstddef>
#include <functional>

struct stat;

namespace notes {

// One atomic replace of a file: a temporary file in the same folder receives the bytes, is flushed, and is
// renamed over the file; the folder is flushed after. The temporary name is hidden, short and derived from
// the file's name, so a write killed half-way leaves at most one leftover per file, which the next replace
// of that file removes. A file reached through a symbolic link stays a link: its target is replaced.
// Every step works relative to the folder's descriptor, so the length of the whole path does not matter.
class AtomicReplace {
public:
    // Finds the file at nativePath (following links to the final target), checks that it may be replaced
    // and creates the temporary file. With CreateOnly a missing name is required and links are not followed.
    enum class Mode { Replace, CreateOnly };
    AtomicReplace(const QByteArray &nativePath, Mode mode);
    ~AtomicReplace(); // removes the temporary file unless it was renamed over the file
    AtomicReplace(const AtomicReplace &) = delete;
    AtomicReplace &operator=(const AtomicReplace &) = delete;

    // 0 once the temporary file is ready, else the errno of the step that failed (EACCES for a read-only
    // file, root included; EISDIR for a folder).
    int error() const { return m_error; }

    // Appends to the temporary file; false (with error() set) when the system refused.
    bool write(const char *data, std::size_t size);
    // Bytes written so far (after any rewind).
    std::size_t size() const { return m_size; }
    // Moves the end of the temporary file back to size bytes (no more than size()): later writes continue
    // there, and commit() cuts off whatever lay beyond.
    bool rewind(std::size_t size);

    // Flushes the temporary file and renames it over the file. With an expected identity the file must still
    // be exactly that (for CreateOnly: still missing) right before the rename, or nothing is replaced and the
    // change is reported. Returns 0 or the errno of the step that failed.
    struct Committed {
        int error = 0;
        OutsideChange change = OutsideChange::None;
        FileIdentity identity; // the replaced file, on success
    };
    Committed commit(const FileIdentity *expected);

    // The hidden name of the temporary file that replaces the file called name.
    static QByteArray temporaryName(const QByteArray &name);

    // Runs on the writing thread between the flush of the temporary file and the check before the rename,
    // with the native path being written; for tests that change the file at exactly that moment.
    static void setBeforeRenameHookForTesting(std::function<void(const QByteArray &)> hook);

private:
    int findTarget(Mode mode, struct stat &status, bool &exists);
    int createTemporary(const struct stat *existing);
    OutsideChange outsideChange(const FileIdentity &expected) const;
    int rename(Mode mode);
    void removeTemporary();

    QByteArray m_nativePath;
    base::UniqueFd m_folder;
    QByteArray m_name;
    QByteArray m_temporary;
    base::UniqueFd m_file;
    Mode m_mode;
    std::size_t m_size = 0;
    bool m_rewound = false; // the file may hold bytes beyond m_size
    int m_error = 0;
    bool m_folderGone = false; // the folder that held the file (or its link's target) is missing
};

} // namespace notes
