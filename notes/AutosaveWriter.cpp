#include "notes/AutosaveWriter.h"

namespace notes {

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

// FIXME: the snapshot of a large note stays allocated, as large as the note, until the user switches notes.
// It stays because refilling memory already touched is what keeps each write of a big note cheap.
char *AutosaveWriter::prepareBuffer(std::size_t size)
{
    Q_ASSERT(!m_busy);
    if (size > m_capacity || !m_buffer) {
        // Some room to grow, so typing into a large note does not reallocate the snapshot at every write.
        const std::size_t capacity = size + size / 8 + 1;
        m_buffer.reset(new char[capacity]);
        m_capacity = capacity;
    }
    return m_buffer.get();
}

void AutosaveWriter::releaseBuffer()
{
    Q_ASSERT(!m_busy);
    m_buffer.reset();
    m_capacity = 0;
}

void AutosaveWriter::start(const QString &path, std::size_t size, LineBreak form, const FileIdentity &expected)
{
    Q_ASSERT(!m_busy && m_buffer);
    m_busy = true;
    m_done.store(false, std::memory_order_relaxed);
    m_worker.start([this, path, size, form, expected] {
        m_outcome = writeNoteIfUnchanged(path, m_buffer.get(), size, form, expected);
        m_done.store(true, std::memory_order_release);
        emit finished();
    });
}

AutosaveWriter::Outcome AutosaveWriter::wait()
{
    Q_ASSERT(m_busy);
    m_worker.waitForDone();
    m_busy = false;
    return std::move(m_outcome);
}

std::optional<AutosaveWriter::Outcome> AutosaveWriter::takeIfFinished()
{
    if (!m_busy || !m_done.load(std::memory_order_acquire))
        return std::nullopt;
    return wait();
}

} // namespace notes
