#include "library/FullTextSearchReaders.h"

#include "notes/Gb18030Note.h"
#include "notes/NoteFile.h"
#include "notes/NoteReader.h"

#include <chrono>

#include <fcntl.h>

namespace library {

namespace {

// A note read from the page cache takes a few microseconds; one that waits for the disk, a hundred or more.
constexpr std::chrono::microseconds UncachedNote{40};
// How much of each note the hint asks for: the first read of the note's reader.
constexpr auto HintedBytes = static_cast<off_t>(notes::ReadChunkSize);

// Asks the kernel to start reading the notes at once, so the disk serves them together (neighbours merged)
// instead of one by one as each read comes to wait for its note.
void hintReadAhead(const std::vector<NoteToSearch> &notes)
{
    for (const NoteToSearch &note : notes) {
        const base::UniqueFd file(
            ::openat(note.folder->get(), note.rawName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (file.valid())
            ::posix_fadvise(file.get(), 0, HintedBytes, POSIX_FADV_WILLNEED);
    }
}

} // namespace

NoteReaders::NoteReaders(const QString &dataRoot, const LiteralQuery &query, const std::atomic<bool> &cancelled,
                         Threads threads)
    : m_dataRoot(dataRoot)
    , m_query(query)
    , m_cancelled(cancelled)
    , m_threads(threads)
    , m_slots(Window)
{
    for (int reader = 0; reader < std::max(threads.cached, threads.uncached); ++reader)
        m_running.emplace_back([this, reader] { readLoop(reader); });
}

NoteReaders::~NoteReaders()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_all();
    m_queuedForTheDisk.notify_all();
    m_running.clear(); // joins
}

void NoteReaders::submit(NoteToSearch &&note, const NoteSearchedSink &done)
{
    if (m_chunk.empty() || m_chunk.back().folder != note.folder)
        ++m_chunkFolders;
    m_chunk.push_back(std::move(note));
    // A folder's descriptor stays open until its notes are read: a run from many folders goes early, so the
    // runs in flight hold at most Window * ChunkFolders descriptors, far below the usual limit of 1,024.
    if (m_chunk.size() >= ChunkNotes || m_chunkFolders >= ChunkFolders)
        queueChunk(done);
}

void NoteReaders::queueChunk(const NoteSearchedSink &done)
{
    std::unique_lock lock(m_mutex);
    handReady(lock, done);
    while (m_submitted - m_handed >= Window) {
        m_read.wait(lock, [this] { return slot(m_handed).ready; });
        handReady(lock, done);
    }
    slot(m_submitted).notes = std::move(m_chunk);
    m_chunk = {};
    m_chunk.reserve(ChunkNotes);
    m_chunkFolders = 0;
    ++m_submitted;
    const bool uncached = m_uncached.load(std::memory_order_relaxed);
    lock.unlock();
    m_queued.notify_one();
    if (uncached)
        m_queuedForTheDisk.notify_one();
}

void NoteReaders::finish(const NoteSearchedSink &done)
{
    if (!m_chunk.empty())
        queueChunk(done);
    std::unique_lock lock(m_mutex);
    while (m_handed < m_submitted) {
        m_read.wait(lock, [this] { return slot(m_handed).ready; });
        handReady(lock, done);
    }
}

void NoteReaders::handReady(std::unique_lock<std::mutex> &lock, const NoteSearchedSink &done)
{
    while (m_handed < m_submitted && slot(m_handed).ready) {
        Slot &ready = slot(m_handed);
        std::vector<NoteSearched> outcomes = std::move(ready.outcomes);
        ready = {};
        ++m_handed;
        lock.unlock();
        for (NoteSearched &outcome : outcomes)
            done(std::move(outcome));
        lock.lock();
    }
}

void NoteReaders::readLoop(int reader)
{
    LineMatcher matcher(m_query);
    std::unique_lock lock(m_mutex);
    // The readers beyond the cached ones wait on a condition of their own: a note queued must wake a reader
    // that may read it.
    const bool forTheDisk = reader >= m_threads.cached;
    std::condition_variable &queued = forTheDisk ? m_queuedForTheDisk : m_queued;
    const auto mayRead = [&] { return !forTheDisk || m_uncached.load(std::memory_order_relaxed); };
    for (;;) {
        queued.wait(lock, [&] { return m_ending || (m_taken < m_submitted && mayRead()); });
        if (m_ending)
            return;
        const std::uint64_t index = m_taken++;
        std::vector<NoteToSearch> notes = std::move(slot(index).notes);
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        if (m_uncached.load(std::memory_order_relaxed))
            hintReadAhead(notes);
        std::vector<NoteSearched> outcomes;
        outcomes.reserve(notes.size());
        for (NoteToSearch &note : notes)
            outcomes.push_back(read(note, matcher));
        const bool uncached = std::chrono::steady_clock::now() - start > UncachedNote * static_cast<int>(notes.size());
        lock.lock();
        if (uncached && !m_uncached.exchange(true, std::memory_order_relaxed))
            m_queuedForTheDisk.notify_all(); // the readers kept for the disk join in
        else if (!uncached)
            m_uncached.store(false, std::memory_order_relaxed);
        slot(index).outcomes = std::move(outcomes);
        slot(index).ready = true;
        if (index == m_handed)
            m_read.notify_one();
    }
}

NoteSearched NoteReaders::read(NoteToSearch &note, LineMatcher &matcher) const
{
    NoteSearched outcome;
    outcome.relativePath = std::move(note.relativePath);
    if (m_cancelled.load(std::memory_order_relaxed))
        return outcome;
    const std::int64_t keepLimit = m_keepLimit.load(std::memory_order_relaxed);
    matcher.startNote(keepLimit);
    const QString path = m_dataRoot + outcome.relativePath;
    outcome.readable = notes::readNoteAt(note.folder->get(), note.rawName.c_str(), path, matcher).ok();
    if (!outcome.readable) {
        // A note that is not UTF-8 may be a legacy one, which the editor shows decoded from GB18030: it is
        // searched on that text. The failed read may have handed text over already.
        matcher.startNote(keepLimit);
        outcome.readable = notes::readGb18030Note(path, matcher).ok();
    }
    if (!outcome.readable)
        return outcome;
    matcher.finish();
    outcome.matchingLines = matcher.matchingLines();
    outcome.lines = matcher.takeMatches();
    return outcome;
}

} // namespace library
