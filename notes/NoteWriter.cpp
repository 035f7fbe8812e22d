#include "notes/NoteFile.h"
#include "notes/StagedNote.h"

namespace notes {
namespace {

GuardedWrite write(const QString &path, const char *text, std::size_t size, LineBreak form, AtomicReplace::Mode mode,
                   const FileIdentity *expected)
{
    StagedNote note(path, form, mode);
    note.append(text, size);
    return note.commit(expected);
}

} // namespace

base::Result<> writeNote(const QString &path, const char *text, std::size_t size, LineBreak form)
{
    const GuardedWrite written = write(path, text, size, form, AtomicReplace::Mode::Replace, nullptr);
    if (!written.written)
        return base::failure(written.written.error());
    return {};
}

GuardedWrite writeNoteIfUnchanged(const QString &path, const char *text, std::size_t size, LineBreak form,
                                  const FileIdentity &expected)
{
    return write(path, text, size, form, AtomicReplace::Mode::Replace, &expected);
}

GuardedWrite writeNewNote(const QString &path, const char *text, std::size_t size, LineBreak form)
{
    return write(path, text, size, form, AtomicReplace::Mode::CreateOnly, nullptr);
}

} // namespace notes
