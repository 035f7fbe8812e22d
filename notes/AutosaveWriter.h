#pragma once

#include "notes/NoteFile.h"
#include "notes/FileIdentity.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace notes {

// Writes one snapshot of a note at a time on a worker thread, so a large note never stalls typing.
// The caller fills the snapshot buffer (reused from write to write: memory already touched is cheap to fill
// again), starts the write, and later takes its outcome either when finished() arrives or by waiting.
class AutosaveWriter : public QObject {
    Q_OBJECT

public:
    using Outcome = GuardedWrite;

    explicit AutosaveWriter(QObject *parent = nullptr);
    ~AutosaveWriter() override; // waits for a running write; its outcome is dropped

    // A write was started and its outcome has not been taken yet.
    bool isBusy() const { return m_busy; }

    // The buffer for the next snapshot, at least size bytes. Only while not busy.
    char *prepareBuffer(std::size_t size);
    // Gives back the snapshot buffer's memory (after switching away from a large note). Only while not busy.
    void releaseBuffer();

    // Writes the first size bytes of the buffer to path in the given line-break form, provided the note is
    // still expected right before it is replaced (see writeNoteIfUnchanged).
    void start(const QString &path, std::size_t size, LineBreak form, const FileIdentity &expected);

    // The snapshot of the last write: what it wrote, or what it was refused to write. Only while not busy.
    const char *snapshot() const { return m_buffer.get(); }

    // Blocks until the running write ends and takes its outcome. Only while busy.
    Outcome wait();
    // The outcome of a write that has ended, if it was not taken yet.
    std::optional<Outcome> takeIfFinished();

signals:
    // Emitted from the worker thread when a write ends: connect it queued.
    void finished();

private:
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    QThreadPool m_worker; // one thread kept alive: no start-up per write, and the writer's buffers stay warm
    bool m_busy = false;
    std::atomic<bool> m_done{false};
    Outcome m_outcome; // written by the worker before m_done, read by the owner after waiting
};

} // namespace notes
