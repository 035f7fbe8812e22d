#include "notes/AutosaveWriter.h"

#include <algorithm>

namespace notes {
namespace {

// Pieces read from the source at once: the gap in the editor's buffer splits the text anyway, and small
// pieces keep a rewind short.
constexpr std::size_t PieceBytes = std::size_t(1024) * 1024;

} // namespace

AutosaveWriter::AutosaveWriter(std::size_t stageBytes, std::chrono::milliseconds stagingLimit, QObject *parent)
    : QObject(parent)
    , m_stageBytes(stageBytes)
    , m_stagingLimit(stagingLimit)
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

AutosaveWriter::~AutosaveWriter()
{
    m_worker.waitForDone();
}

void AutosaveWriter::start(const TextSource &text, const QString &path, LineBreak form, const FileIdentity &expected)
{
    begin(expected);
    m_source = &text;
    m_staging = std::make_unique<StagedNote>(path, form);
    m_stagingSince = std::chrono::steady_clock::now();
}

void AutosaveWriter::startCopy(const TextSource &text, const QString &path, LineBreak form,
                               const FileIdentity &expected)
{
    begin(expected);
    QByteArray copy;
    copy.reserve(qsizetype(text.length()));
    while (std::size_t(copy.size()) < text.length()) {
        const std::string_view run = text.runAt(std::size_t(copy.size()), text.length());
        copy.append(run.data(), qsizetype(run.size()));
    }
    runOnWorker([this, copy, path, form] {
        return writeNoteIfUnchanged(path, copy.constData(), std::size_t(copy.size()), form, m_expected);
    });
}

void AutosaveWriter::begin(const FileIdentity &expected)
{
    Q_ASSERT(!m_busy);
    m_busy = true;
    m_done.store(false, std::memory_order_relaxed);
    m_expected = expected;
}

void AutosaveWriter::textChangesFrom(std::size_t position)
{
    if (m_staging)
        m_staging->rewindTo(position);
}

bool AutosaveWriter::stageSome()
{
    if (!m_staging)
        return false;
    const std::size_t length = m_source->length();
    const bool overdue = std::chrono::steady_clock::now() - m_stagingSince >= m_stagingLimit;
    bool writing = true;
    for (std::size_t budget = overdue ? length : m_stageBytes; writing && budget > 0 && m_staging->staged() < length;) {
        const std::string_view run = m_source->runAt(m_staging->staged(), std::min(budget, PieceBytes));
        writing = m_staging->append(run.data(), run.size()); // a refused write is reported by the commit
        budget -= std::min(budget, run.size());
    }
    if (writing && m_staging->staged() < length)
        return true;
    commitInBackground();
    return false;
}

void AutosaveWriter::commitInBackground()
{
    m_committing = std::move(m_staging);
    m_source = nullptr;
    runOnWorker([this] { return m_committing->commit(&m_expected); });
}

void AutosaveWriter::runOnWorker(std::function<Outcome()> write)
{
    m_worker.start([this, write = std::move(write)] {
        m_outcome = write();
        m_done.store(true, std::memory_order_release);
        m_ended.release();
        emit finished();
    });
}

AutosaveWriter::Outcome AutosaveWriter::wait()
{
    Q_ASSERT(m_busy);
    while (stageSome()) {}
    m_ended.acquire();
    m_committing.reset();
    m_busy = false;
    return std::move(m_outcome);
}

std::optional<AutosaveWriter::Outcome> AutosaveWriter::takeIfFinished()
{
    if (!m_busy || m_staging || !m_done.load(std::memory_order_acquire))
        return std::nullopt;
    return wait();
}

} // namespace notes
