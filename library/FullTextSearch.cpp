#include "library/FullTextSearch.h"

#include "library/FullTextSearchReaders.h"
#include "library/LibraryScan.h"

#include <QElapsedTimer>

#include <algorithm>

#include <fcntl.h>

namespace library {

namespace {

// Notes read at once besides the walk: enough for the system calls of small notes to overlap, and more while
// the notes come from the disk, which then has more reads to serve at once; few enough to leave the machine
// to the user. On the 100,000-note library six, eight or twelve were slower than four from the page cache,
// and eight took two thirds of the time of four from the disk.
NoteReaders::Threads readerThreads()
{
    const int spare = std::max(2, QThread::idealThreadCount() - 1);
    return {std::min(spare, 4), std::min(spare, 8)};
}

// Turns the notes' outcomes, in the tree's order, into batches.
class SearchRun {
public:
    SearchRun(const std::atomic<bool> &cancelled, const BatchReady &deliver, const SearchLimits &limits)
        : m_cancelled(cancelled)
        , m_deliver(deliver)
        , m_limits(limits)
    {
        m_sinceDelivery.start();
    }

    // What the readers need for the note the walk has reached.
    NoteToSearch noteFor(const NoteFound &note)
    {
        if (note.folder != m_folder || !m_folderDescriptor)
            enterFolder(note);
        QString relativePath = m_folderPrefix;
        relativePath.append(QStringView(note.name.data(), static_cast<qsizetype>(note.name.size())));
        return {m_folderDescriptor, std::string(note.rawName), std::move(relativePath)};
    }

    void take(NoteSearched &&note)
    {
        if (m_cancelled.load(std::memory_order_relaxed))
            return;
        ++m_batch.counts.notesSearched;
        if (!note.readable) {
            ++m_batch.counts.unreadableNotes;
            return;
        }
        if (note.matchingLines == 0)
            return;
        m_batch.counts.matchingLines += note.matchingLines;
        ++m_batch.counts.matchingNotes;
        // A note read while earlier ones were still in flight may have kept more than is left.
        note.lines.resize(std::min<std::size_t>(note.lines.size(), static_cast<std::size_t>(roomLeft())));
        if (note.lines.empty())
            return;
        m_batch.counts.shownLines += static_cast<std::int64_t>(note.lines.size());
        m_batch.notes.push_back({std::move(note.relativePath), std::move(note.lines)});
        if (!m_delivered)
            deliver();
    }

    std::int64_t roomLeft() const { return std::max<std::int64_t>(0, m_limits.shownLines - m_batch.counts.shownLines); }

    void deliverIfDue()
    {
        if (m_sinceDelivery.elapsed() >= m_limits.batchIntervalMs)
            deliver();
    }

    void finish()
    {
        m_batch.counts.complete = true;
        deliver();
    }

    LibraryTree &folders() { return m_folders; }

private:
    void enterFolder(const NoteFound &note)
    {
        m_folder = note.folder;
        m_folderPrefix = note.folder == NoNode ? QStringLiteral("") : m_folders.relativePath(note.folder) + u'/';
        m_folderDescriptor = std::make_shared<const base::UniqueFd>(::fcntl(note.folderDescriptor, F_DUPFD_CLOEXEC, 0));
    }

    void deliver()
    {
        m_delivered = true;
        const SearchCounts counts = m_batch.counts;
        m_deliver(std::move(m_batch));
        m_batch = {};
        m_batch.counts = counts;
        m_sinceDelivery.restart();
    }

    const std::atomic<bool> &m_cancelled;
    const BatchReady &m_deliver;
    const SearchLimits m_limits;
    LibraryTree m_folders;
    NodeIndex m_folder = NoNode;
    QString m_folderPrefix;                                   // the folder's relative path and "/"
    std::shared_ptr<const base::UniqueFd> m_folderDescriptor; // null before the first note
    SearchBatch m_batch;
    bool m_delivered = false;
    QElapsedTimer m_sinceDelivery;
};

} // namespace

bool searchLibrary(const QString &dataRoot, const LiteralQuery &query, const std::atomic<bool> &cancelled,
                   const BatchReady &deliver, const SearchLimits &limits)
{
    SearchRun run(cancelled, deliver, limits);
    if (!query.isEmpty()) {
        NoteReaders readers(dataRoot.endsWith(u'/') ? dataRoot : dataRoot + u'/', query, cancelled, readerThreads());
        const NoteSearchedSink take = [&](NoteSearched &&note) {
            run.take(std::move(note));
            readers.setKeepLimit(run.roomLeft());
        };
        readers.setKeepLimit(run.roomLeft());
        walkNotes(dataRoot, run.folders(), [&](const NoteFound &note) {
            if (cancelled.load(std::memory_order_relaxed))
                return Walk::Stop;
            readers.submit(run.noteFor(note), take);
            run.deliverIfDue();
            return Walk::Continue;
        });
        readers.finish(take);
    }
    if (cancelled.load())
        return false;
    run.finish();
    return true;
}

FullTextSearch::FullTextSearch(QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("FullTextSearch"));
    m_worker.moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

FullTextSearch::~FullTextSearch()
{
    cancel();
    m_thread.quit();
    m_thread.wait();
}

void FullTextSearch::start(const QString &dataRoot, const QString &query, const SearchLimits &limits)
{
    cancel();
    const std::uint64_t generation = ++m_generation;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    m_running = true;
    QMetaObject::invokeMethod(
        &m_worker,
        [this, generation, cancelled, dataRoot, query, limits] {
            const LiteralQuery literal(query);
            searchLibrary(
                dataRoot, literal, *cancelled,
                [this, generation](SearchBatch &&batch) {
                    auto shared = std::make_shared<SearchBatch>(std::move(batch));
                    QMetaObject::invokeMethod(
                        this, [this, generation, shared] { receive(generation, shared); }, Qt::QueuedConnection);
                },
                limits);
        },
        Qt::QueuedConnection);
}

void FullTextSearch::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    m_running = false;
    ++m_generation;
}

void FullTextSearch::receive(std::uint64_t generation, const std::shared_ptr<SearchBatch> &batch)
{
    if (generation != m_generation)
        return;
    if (batch->counts.complete)
        m_running = false;
    emit batchReady(*batch);
}

} // namespace library
