#include "notes/StagedNote.h"

#include "notes/NoteErrors.h"

#include "base/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace notes {
namespace {

// The converted text goes out through a reused buffer of this size: large writes cost the system less per
// byte, while a buffer that still fits the processor's cache is cheaper to fill and to copy from. 1 MiB
// took a fifth less processor time than 256 KiB or 2 MiB here.
constexpr std::size_t WriteBufferSize = std::size_t(1024) * 1024;

// Converts the text piece by piece into a reused buffer, so a big note goes out in large writes without a
// converted copy of the whole text.
bool writeConverted(AtomicReplace &output, const char *text, std::size_t size, const Separator &separator)
{
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(WriteBufferSize + ExpandSlack);
    const std::size_t pieceSize = WriteBufferSize / separator.size; // room for a piece that is all breaks
    for (std::size_t done = 0; done < size; done += pieceSize) {
        const std::size_t piece = std::min(pieceSize, size - done);
        if (!output.write(buffer.get(), expandLineFeeds(text + done, piece, buffer.get(), separator)))
            return false;
    }
    return true;
}

} // namespace

StagedNote::StagedNote(const QString &path, LineBreak form, AtomicReplace::Mode mode)
    : m_path(path)
    , m_separator(separatorOf(form))
    , m_output(base::encodeFileName(path), mode)
{
    m_output.write("\xEF\xBB\xBF", 3);
}

bool StagedNote::append(const char *text, std::size_t size)
{
    return m_separator.size == 1 && m_separator.bytes[0] == '\n' ? m_output.write(text, size)
                                                                 : writeConverted(m_output, text, size, m_separator);
}

GuardedWrite StagedNote::commit(const FileIdentity *expected)
{
    const AtomicReplace::Committed committed = m_output.commit(expected);
    if (committed.change != OutsideChange::None) {
        const int reason = committed.change == OutsideChange::Removed ? ENOENT : EEXIST;
        return {base::failure(cannotCreateFile(m_path, reason)), committed.change, {}};
    }
    if (committed.error != 0)
        return {base::failure(cannotCreateFile(m_path, committed.error)), OutsideChange::None, committed.identity};
    return {committed.identity, OutsideChange::None, {}};
}

} // namespace notes
