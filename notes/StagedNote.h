#pragma once

#include "notes/AtomicReplace.h"
#include "notes/LineFeeds.h"
#include "notes/NoteFile.h"

#include <QString>

#include <cstddef>

namespace notes {

// One write of a note whose text is handed over in pieces, in order, before the write is committed. Each
// piece is converted to the note's form and goes straight into the hidden temporary file (see AtomicReplace),
// so a large note is written without a converted copy of its text in memory, and text kept in several runs
// (around a gap) needs no joining first.
class StagedNote {
public:
    // Opens the temporary file and writes the byte-order mark. A failure here (a read-only note, a missing
    // folder) is kept and reported by commit().
    StagedNote(const QString &path, LineBreak form, AtomicReplace::Mode mode = AtomicReplace::Mode::Replace);

    // Appends the next piece of text (LF breaks). False once the system refused a write; commit() says why.
    bool append(const char *text, std::size_t size);

    // Flushes the file and renames it over the note, provided the note is still expected (see
    // writeNoteIfUnchanged); may run on another thread than the pieces were handed over on.
    GuardedWrite commit(const FileIdentity *expected);

private:
    QString m_path;
    Separator m_separator;
    AtomicReplace m_output;
};

} // namespace notes
