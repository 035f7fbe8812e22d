#pragma once

#include "base/Result.h"
#include "notes/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// The note file: UTF-8 with a byte-order mark in front, lines separated by one of four line-break forms.
// The editor keeps a note as one UTF-8 buffer with LF between lines; these functions convert between that
// buffer and the bytes on disk without a per-line or UTF-16 detour, and keep U+0000 (lengths, never NUL ends).
namespace notes {

// The separator a write puts between lines; a read detects it from the breaks it met.
enum class LineBreak {
    Dos,     // CR LF (also the form of a text with no breaks, or with mixed CR and LF)
    Unix,    // LF
    Mac,     // CR
    Unicode, // U+2028 LINE SEPARATOR
};

// Receives the text of a note as it is read, in order, already validated and with every break turned into LF.
// A read that fails part-way has already handed over some chunks: a sink must only commit them on success.
class TextSink {
public:
    virtual ~TextSink() = default;
    // The size of the file: an upper bound on the bytes that will be appended.
    virtual void reserve(std::size_t /*bytes*/) {}
    virtual void append(const char *data, std::size_t size) = 0;
    // 0 while the sink takes more text; else the errno that says why it refuses the note (EFBIG for a note
    // larger than it can hold). Asked after reserve() and after every append(): the read stops at once.
    virtual int refusal() const { return 0; }
};

// Reads the note at path (used unchanged) and streams its text to sink; gives the detected line-break form.
// Fails with "Cannot open file "<path>". <strerror>" when the file cannot be opened or read (a folder
// included) or the sink refuses it (with the sink's reason), and with "No mapping for the Unicode character
// exists in the target multi-byte code page" when the bytes after an optional EF BB BF mark are not strict
// UTF-8. An empty file, or the mark alone, is the empty text. The path may be longer than PATH_MAX.
base::Result<LineBreak> readNote(const QString &path, TextSink &sink);
// The same read of the note name (the file system's bytes) in the folder open as the descriptor folder, as a
// walk over the library reaches it: no path to resolve again; path only names the note in messages.
base::Result<LineBreak> readNoteAt(int folder, const char *name, const QString &path, TextSink &sink);

// A note read whole into memory: the editor's buffer (LF breaks) and the detected form.
struct NoteText {
    QByteArray text;
    LineBreak form = LineBreak::Dos;
};

// Reads the note into note. On failure note is left exactly as it was (text and form) and the reason is
// returned.
base::Result<> readNote(const QString &path, NoteText &note);

// Replaces the note at path atomically with EF BB BF followed by text (LF-separated, as the editor keeps
// it) with every LF written as form's separator. A missing file is created; no folder is created.
// A read-only note (no write bit at all, whoever runs the program, root included), a folder at the path
// or a missing parent folder fail with "Cannot create file "<path>". <strerror>"; on failure the note's bytes
// are exactly as before and no temporary file is left behind. A note that is a symbolic link stays a link;
// its target receives the bytes. The path may be longer than PATH_MAX.
base::Result<> writeNote(const QString &path, const char *text, std::size_t size, LineBreak form);
inline base::Result<> writeNote(const QString &path, const QByteArray &text, LineBreak form)
{
    return writeNote(path, text.constData(), static_cast<std::size_t>(text.size()), form);
}

// The outcome of a guarded write: the identity of the written file, or why nothing was written. When the
// note was not as expected, change says how, and the failure's text is only a fallback.
struct GuardedWrite {
    base::Result<FileIdentity> written{FileIdentity{}};
    OutsideChange change = OutsideChange::None;
    // A write that failed after its bytes took the note's name (its close or the folder's flush failed): the
    // file that stands there now, ours, which the next write must expect. Does not exist otherwise.
    FileIdentity replacedAnyway;
};

// writeNote, but the note must still be exactly expected (inode, device, size, modification and change time)
// when the new bytes take its place; otherwise the note is left as the other program left it and the change
// is reported. The new bytes are exchanged with the note in one step and what came out is checked, so a
// rename by another program at any moment of the write is kept, never overwritten (on file systems that
// cannot exchange two names, a rename in the few microseconds between the check and the replace is not
// seen). A replace or removal of the note right after ours is reported too: our bytes are then in no file.
GuardedWrite writeNoteIfUnchanged(const QString &path, const char *text, std::size_t size, LineBreak form,
                                  const FileIdentity &expected);

// Writes a new note at path; nothing that stands at the name, a dangling link included, is ever replaced
// (it fails with "Cannot create file "<path>". File exists").
// Its replacedAnyway tells a failure after the bytes took the name (their close or the folder's flush).
GuardedWrite writeNewNote(const QString &path, const char *text, std::size_t size, LineBreak form);

} // namespace notes
