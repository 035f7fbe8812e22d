#pragma once

#include "notes/AtomicReplace.h"
#include "notes/LineFeeds.h"
#include "notes/NoteFile.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace notes {

// One write of a note whose text is handed over in pieces, in order, before the write is committed. Each
// piece is converted to the note's form and goes straight into the hidden temporary file (see AtomicReplace),
// so a large note is written without a second copy of its text in memory, and the pieces can be handed over
// while the user goes on typing. Text handed over can be taken back from an offset on, when the editor
// changes it before the commit.
class StagedNote {
public:
    // Opens the temporary file and writes the byte-order mark. A failure here (a read-only note, a missing
    // folder) is kept and reported by commit().
    StagedNote(const QString &path, LineBreak form, AtomicReplace::Mode mode = AtomicReplace::Mode::Replace);

    // Bytes of the editor's text handed over so far.
    std::size_t staged() const { return m_staged.back().text; }
    // Appends the next piece of text (LF breaks). False once the system refused a write; commit() says why.
    bool append(const char *text, std::size_t size);
    // The text from offset on will be handed over again: staged() goes back to offset or a little before.
    void rewindTo(std::size_t offset);

    // Flushes the file and renames it over the note, provided the note is still expected (see
    // writeNoteIfUnchanged); may run on another thread than the pieces were handed over on.
    GuardedWrite commit(const FileIdentity *expected);

private:
    // Where a piece began: in the editor's text and in the file, whose line breaks may be longer.
    struct Mark {
        std::size_t text;
        std::size_t file;
    };

    QString m_path;
    Separator m_separator;
    AtomicReplace m_output;
    std::vector<Mark> m_staged;
};

} // namespace notes
