#pragma once

#include "base/ParentFolder.h"
#include "library/LineMatcher.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace library {

// A note for the readers: the folder it lies in (a descriptor of its own, so the walk may close its copy),
// the file system's name and the name the rows give it.
struct NoteToSearch {
    std::shared_ptr<const base::UniqueFd> folder;
    std::string rawName;
    QString relativePath;
};

// What reading one note found.
struct NoteSearched {
    QString relativePath;
    bool readable = false; // could be opened, and is strict UTF-8 or a GB18030 note as the editor takes it
    std::int64_t matchingLines = 0;
    std::vector<LineMatch> lines; // at most the keep limit in force when the note was started
};

using NoteSearchedSink = std::function<void(NoteSearched &&note)>;

// Reads notes on threads of their own while the caller walks the library, so the system calls of a few
// notes run at once (the many small notes of a library cost their open and read far more than their
// search), and the disk has more than one read to serve when the notes are not cached. The outcomes come
// back on the caller's thread in the order the notes were submitted. The notes go to the threads in runs
// of ChunkNotes, so handing them over costs little beside a note's read; at most Window runs are in flight,
// so the memory held stays bounded however far the walk runs ahead. Once cancelled is set, the notes still
// queued are skipped unread and come back unreadable.
class NoteReaders {
public:
    static constexpr std::size_t ChunkNotes = 32;
    static constexpr std::size_t Window = 32;
    static constexpr std::size_t ChunkFolders = 8; // the most folders one run holds open

    // How many threads read while the notes come from the page cache, and while they come from the disk.
    struct Threads {
        int cached = 1;
        int uncached = 1;
    };

    NoteReaders(const QString &dataRoot, const LiteralQuery &query, const std::atomic<bool> &cancelled,
                Threads threads);
    ~NoteReaders(); // waits for the threads, dropping what is still queued

    // The rows a note started from now on keeps at most (all its matching lines are counted).
    void setKeepLimit(std::int64_t rows) { m_keepLimit.store(rows, std::memory_order_relaxed); }
    // Queues note; once a run is full, first waits while the window is full. Hands every outcome ready in
    // order to done.
    void submit(NoteToSearch &&note, const NoteSearchedSink &done);
    // Queues what is left, waits for every queued note and hands the outcomes to done.
    void finish(const NoteSearchedSink &done);

private:
    struct Slot {
        std::vector<NoteToSearch> notes;
        std::vector<NoteSearched> outcomes;
        bool ready = false;
    };

    void queueChunk(const NoteSearchedSink &done);
    void readLoop(int reader);
    NoteSearched read(NoteToSearch &note, LineMatcher &matcher) const;
    // Hands over the outcomes ready in order; called with lock held, which it releases around done.
    void handReady(std::unique_lock<std::mutex> &lock, const NoteSearchedSink &done);
    Slot &slot(std::uint64_t index) { return m_slots[index % Window]; }

    const QString m_dataRoot;
    const LiteralQuery &m_query;
    const std::atomic<bool> &m_cancelled;
    const Threads m_threads;
    std::atomic<std::int64_t> m_keepLimit{0};
    // The last run read waited for the disk: the runs read from now on are first hinted to the kernel, and
    // the readers beyond the cached ones read too.
    std::atomic<bool> m_uncached{false};
    std::mutex m_mutex;
    std::condition_variable m_queued;           // a run to read, or the end
    std::condition_variable m_queuedForTheDisk; // the same for the readers beyond the cached ones
    std::condition_variable m_read;             // an outcome is ready
    std::vector<NoteToSearch> m_chunk;          // the run being filled, the caller's alone
    std::size_t m_chunkFolders = 0;             // the folders of m_chunk
    std::vector<Slot> m_slots;
    std::uint64_t m_submitted = 0;
    std::uint64_t m_taken = 0;
    std::uint64_t m_handed = 0;
    bool m_ending = false;
    std::vector<std::jthread> m_running;
};

} // namespace library
