#include "notes/AutosaveWriter.h"

#include "notes/StagedNote.h"

#include <QMutexLocker>

#include <algorithm>
#include <new>
#include <utility>

namespace notes {
namespace {

// Text told beyond this is handed to the worker at once rather than at the next write: while a large note
// is read, its text then waits in the queue a few MiB at a time, not whole beside the mirror.
constexpr std::size_t UntakenBytesMost = std::size_t(16) * 1024 * 1024;

} // namespace

AutosaveWriter::AutosaveWriter(QObject *parent)
    : QObject(parent)
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

AutosaveWriter::~AutosaveWriter()
{
    m_worker.waitForDone();
}

void AutosaveWriter::resetMirror(std::size_t capacity)
{
    m_mirrorLength = 0;
    m_mirrorLost = false;
    tell({Edit::Kind::Reset, 0, capacity, {}});
}

void AutosaveWriter::insertIntoMirror(std::size_t position, const char *text, std::size_t size)
{
    if (position > m_mirrorLength)
        m_mirrorLost = true;
    m_mirrorLength += size;
    tell({Edit::Kind::Insert, position, size, QByteArray(text, qsizetype(size))});
}

void AutosaveWriter::eraseFromMirror(std::size_t position, std::size_t size)
{
    if (position > m_mirrorLength || size > m_mirrorLength - position)
        m_mirrorLost = true;
    m_mirrorLength -= std::min(size, m_mirrorLength);
    tell({Edit::Kind::Erase, position, size, {}});
}

void AutosaveWriter::rebuildMirror(const TextSource &text)
{
    resetMirror(text.length());
    for (std::size_t copied = 0; copied < text.length();) {
        const std::string_view run = text.runAt(copied, text.length() - copied);
        insertIntoMirror(copied, run.data(), run.size());
        copied += run.size();
    }
}

void AutosaveWriter::tell(Edit edit)
{
    m_untakenBytes += std::size_t(edit.text.size());
    {
        const QMutexLocker locked(&m_editsLock);
        m_edits.push_back(std::move(edit));
    }
    ++m_told;
    if (m_untakenBytes < UntakenBytesMost)
        return;
    m_untakenBytes = 0;
    m_worker.start([this, told = m_told] { applyTold(told); });
}

// Takes the edits up to the count-th told: never one told after the job that asks for them.
void AutosaveWriter::applyTold(std::size_t count)
{
    while (m_applied < count) {
        ++m_applied;
        if (!apply(takeEdit()))
            m_mirrorFault = true;
    }
}

AutosaveWriter::Edit AutosaveWriter::takeEdit()
{
    const QMutexLocker locked(&m_editsLock);
    Edit edit = std::move(m_edits.front());
    m_edits.pop_front();
    return edit;
}

// Out of memory the mirror is dropped rather than the program: a write from it is then refused as lost.
bool AutosaveWriter::apply(const Edit &edit)
{
    try {
        return applyOrThrow(edit);
    } catch (const std::bad_alloc &) {
        m_mirror.reset(0);
        return false;
    }
}

bool AutosaveWriter::applyOrThrow(const Edit &edit)
{
    switch (edit.kind) {
    case Edit::Kind::Reset:
        m_mirror.reset(edit.size);
        m_mirrorFault = false;
        return true;
    case Edit::Kind::Insert:
        return m_mirror.insert(edit.position, edit.text.constData(), edit.size);
    case Edit::Kind::Erase:
        return m_mirror.erase(edit.position, edit.size);
    }
    return false;
}

void AutosaveWriter::start(const QString &path, LineBreak form, const FileIdentity &expected)
{
    Q_ASSERT(!m_busy);
    m_busy = true;
    m_done.store(false, std::memory_order_relaxed);
    m_expected = expected;
    m_untakenBytes = 0;
    m_worker.start([this, path, form, told = m_told, length = m_mirrorLength] {
        applyTold(told);
        m_outcome = writeMirror(path, form, length);
        m_done.store(true, std::memory_order_release);
        m_ended.release();
        emit finished();
    });
}

AutosaveWriter::Outcome AutosaveWriter::writeMirror(const QString &path, LineBreak form, std::size_t length)
{
    if (m_mirrorFault || m_mirror.size() != length)
        return {{}, true};
    StagedNote note(path, form);
    if (note.append(m_mirror.front().data(), m_mirror.front().size()))
        note.append(m_mirror.back().data(), m_mirror.back().size()); // a refused write is reported by the commit
    return {note.commit(&m_expected), false};
}

AutosaveWriter::Outcome AutosaveWriter::wait()
{
    Q_ASSERT(m_busy);
    m_ended.acquire();
    m_busy = false;
    Outcome outcome = std::move(m_outcome);
    if (outcome.mirrorLost)
        m_mirrorLost = true;
    return outcome;
}

std::optional<AutosaveWriter::Outcome> AutosaveWriter::takeIfFinished()
{
    if (!m_busy || !m_done.load(std::memory_order_acquire))
        return std::nullopt;
    return wait();
}

} // namespace notes
