#include "library/FullTextSearch.h"

#include "library/LibraryScan.h"
#include "notes/NoteFile.h"

#include <QElapsedTimer>

namespace library {

namespace {

// The one place that reads a note for the search.
bool readInto(const NoteFound &note, const QString &path, LineMatcher &matcher)
{
    return notes::readNoteAt(note.folderDescriptor, note.rawName.data(), path, matcher).ok();
}

class SearchRun {
public:
    SearchRun(const QString &dataRoot, const LiteralQuery &query, const BatchReady &deliver,
              const SearchLimits &limits)
        : m_dataRoot(dataRoot.endsWith(u'/') ? dataRoot : dataRoot + u'/')
        , m_matcher(query)
        , m_deliver(deliver)
        , m_limits(limits)
    {
        m_sinceDelivery.start();
    }

    void searchNote(const NoteFound &note)
    {
        if (note.folder != m_folder || m_folderPrefix.isNull())
            enterFolder(note.folder);
        const QString name = QString::fromUtf16(note.name.data(), static_cast<qsizetype>(note.name.size()));
        m_matcher.startNote(m_limits.shownLines - m_batch.counts.shownLines);
        ++m_batch.counts.notesSearched;
        if (!readInto(note, m_dataRoot + m_folderPrefix + name, m_matcher)) {
            ++m_batch.counts.unreadableNotes;
            return;
        }
        m_matcher.finish();
        if (m_matcher.matchingLines() == 0)
            return;
        m_batch.counts.matchingLines += m_matcher.matchingLines();
        ++m_batch.counts.matchingNotes;
        std::vector<LineMatch> lines = m_matcher.takeMatches();
        if (lines.empty())
            return;
        m_batch.counts.shownLines += static_cast<std::int64_t>(lines.size());
        m_batch.notes.push_back({m_folderPrefix + name, std::move(lines)});
        if (!m_delivered)
            deliver();
    }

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

    const LibraryTree &folders() const { return m_folders; }
    LibraryTree &folders() { return m_folders; }

private:
    void enterFolder(NodeIndex folder)
    {
        m_folder = folder;
        m_folderPrefix = folder == NoNode ? QStringLiteral("") : m_folders.relativePath(folder) + u'/';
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

    const QString m_dataRoot;
    LineMatcher m_matcher;
    const BatchReady &m_deliver;
    const SearchLimits m_limits;
    LibraryTree m_folders;
    NodeIndex m_folder = NoNode;
    QString m_folderPrefix; // the folder's relative path and "/"; null before the first note
    SearchBatch m_batch;
    bool m_delivered = false;
    QElapsedTimer m_sinceDelivery;
};

} // namespace

bool searchLibrary(const QString &dataRoot, const LiteralQuery &query, const std::atomic<bool> &cancelled,
                   const BatchReady &deliver, const SearchLimits &limits)
{
    SearchRun run(dataRoot, query, deliver, limits);
    if (!query.isEmpty()) {
        walkNotes(dataRoot, run.folders(), [&](const NoteFound &note) {
            if (cancelled.load(std::memory_order_relaxed))
                return Walk::Stop;
            run.searchNote(note);
            run.deliverIfDue();
            return Walk::Continue;
        });
    }
    if (cancelled.load())
        return false;
    run.finish();
    return true;
}

FullTextSearch::FullTextSearch(QObject *parent) : QObject(parent)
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
    QMetaObject::invokeMethod(&m_worker, [this, generation, cancelled, dataRoot, query, limits] {
        const LiteralQuery literal(query);
        searchLibrary(dataRoot, literal, *cancelled, [this, generation](SearchBatch &&batch) {
            auto shared = std::make_shared<SearchBatch>(std::move(batch));
            QMetaObject::invokeMethod(this, [this, generation, shared] { receive(generation, shared); },
                                      Qt::QueuedConnection);
        }, limits);
    }, Qt::QueuedConnection);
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
