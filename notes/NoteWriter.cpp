#include "notes/AtomicReplace.h"
#include "notes/LineFeeds.h"
#include "notes/NoteErrors.h"
#include "notes/NoteFile.h"

#include "base/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace notes {
namespace {

// The converted text goes out through a reused buffer of this size: large writes cost the system less per
// byte, while a buffer that still fits the processor's cache is cheaper to fill and to copy from. 1 MiB
// took a fifth less processor time than 256 KiB or 2 MiB here.
constexpr std::size_t writeBufferSize = 1024 * 1024;

// Converts the text piece by piece into a reused buffer, so a big note goes out in large writes without a
// converted copy of the whole text.
bool writeConverted(AtomicReplace &output, const char *text, std::size_t size, const Separator &separator)
{
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(writeBufferSize + expandSlack);
    const std::size_t pieceSize = writeBufferSize / separator.size; // room for a piece that is all breaks
    for (std::size_t done = 0; done < size; done += pieceSize) {
        const std::size_t piece = std::min(pieceSize, size - done);
        if (!output.write(buffer.get(), expandLineFeeds(text + done, piece, buffer.get(), separator)))
            return false;
    }
    return true;
}

bool writeText(AtomicReplace &output, const char *text, std::size_t size, LineBreak form)
{
    if (!output.write("\xEF\xBB\xBF", 3))
        return false;
    if (form == LineBreak::Unix)
        return size == 0 || output.write(text, size);
    return writeConverted(output, text, size, separatorOf(form));
}

struct NoteBytes {
    const char *text;
    std::size_t size;
    LineBreak form;
};

GuardedWrite write(const QString &path, NoteBytes note, AtomicReplace::Mode mode, const FileIdentity *expected)
{
    AtomicReplace output(base::encodeFileName(path), mode);
    writeText(output, note.text, note.size, note.form);
    const AtomicReplace::Committed committed = output.commit(expected);
    if (committed.change != OutsideChange::None) {
        const int reason = committed.change == OutsideChange::Removed ? ENOENT : EEXIST;
        return {base::failure(cannotCreateFile(path, reason)), committed.change};
    }
    if (committed.error != 0)
        return {base::failure(cannotCreateFile(path, committed.error))};
    return {committed.identity};
}

} // namespace

base::Result<> writeNote(const QString &path, const char *text, std::size_t size, LineBreak form)
{
    const GuardedWrite written = write(path, {text, size, form}, AtomicReplace::Mode::Replace, nullptr);
    if (!written.written)
        return base::failure(written.written.error());
    return {};
}

GuardedWrite writeNoteIfUnchanged(const QString &path, const char *text, std::size_t size, LineBreak form,
                                  const FileIdentity &expected)
{
    return write(path, {text, size, form}, AtomicReplace::Mode::Replace, &expected);
}

base::Result<FileIdentity> writeNewNote(const QString &path, const char *text, std::size_t size, LineBreak form)
{
    return write(path, {text, size, form}, AtomicReplace::Mode::CreateOnly, nullptr).written;
}

} // namespace notes
