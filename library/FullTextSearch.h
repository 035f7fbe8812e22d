#pragma once

#include "library/LineMatcher.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The full-text search: every note the tree's scan admits, read as the editor reads it, searched for a
// literal text line by line.
namespace library {

struct NoteMatches {
    QString relativePath; // "Work/plan.txt", as the tree names the note
    std::vector<LineMatch> lines;
};

struct SearchCounts {
    std::int64_t matchingLines = 0;
    std::int64_t matchingNotes = 0;
    std::int64_t notesSearched = 0;
    std::int64_t unreadableNotes = 0; // could not be opened, or are neither UTF-8 nor GB18030: counted, never shown
    std::int64_t shownLines = 0;      // the matching lines handed over as rows (at most SearchLimits::shownLines)
    bool complete = false;            // the last batch of a search that ran to its end
};

struct SearchBatch {
    std::vector<NoteMatches> notes; // in the tree's pre-order, continuing the previous batch
    SearchCounts counts;            // everything so far
};

struct SearchLimits {
    // Rows beyond this are counted, not kept: a query that matches everywhere must not fill the memory.
    std::int64_t shownLines = 10000;
    // Batches are handed over at most this often, the first match at once.
    int batchIntervalMs = 50;
};

using BatchReady = std::function<void(SearchBatch &&batch)>;

// Walks dataRoot with the scan's rules and order (a fresh listing), reads each note as the editor does
// (strict UTF-8, the mark skipped, any line-break form; else a legacy note decoded from GB18030, its rows
// then in the decoded text the editor shows) and hands the matching lines over in batches, the
// last one complete. Stops between notes, delivering nothing more, once cancelled is set; returns whether
// the search ran to its end. An empty query finds nothing.
bool searchLibrary(const QString &dataRoot, const LiteralQuery &query, const std::atomic<bool> &cancelled,
                   const BatchReady &deliver, const SearchLimits &limits = {});

// Runs searchLibrary on a worker thread, one search at a time: a new search cancels the running one, and
// only the newest search's batches arrive, on the thread that owns this object.
class FullTextSearch : public QObject {
    Q_OBJECT
public:
    explicit FullTextSearch(QObject *parent = nullptr);
    ~FullTextSearch() override; // cancels and waits for the worker

    void start(const QString &dataRoot, const QString &query, const SearchLimits &limits = {});
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void batchReady(const library::SearchBatch &batch);

private:
    void receive(std::uint64_t generation, const std::shared_ptr<SearchBatch> &batch);

    QThread m_thread;
    QObject m_worker; // lives in m_thread: the searches run in its event queue, in order
    std::uint64_t m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    bool m_running = false;
};

} // namespace library
