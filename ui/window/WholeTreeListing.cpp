/*
 * Swaps a quick partial library tree for the complete one scanned in the background.
 * showFirstLevels fills the model, start launches the scan and takeTree moves its result in, while
 * relist cancels the scan and reads the disk itself. A valid future marks a scan as pending, even
 * a finished one, until its tree is taken or dropped.
 */
#include "ui/window/WholeTreeListing.h"

#include "ui/window/KeptRows.h"
#include "ui/window/LibraryModel.h"

#include <chrono>

namespace ui {

namespace {

constexpr std::chrono::milliseconds WaitStep{1};

} // namespace

WholeTreeListing::WholeTreeListing(LibraryModel &model, QTreeView &view, FolderHold beforeEachFolder)
    : m_model(model)
    , m_view(view)
    , m_beforeEachFolder(std::move(beforeEachFolder))
{}

WholeTreeListing::~WholeTreeListing()
{
    stop();
}

void WholeTreeListing::showFirstLevels(const QString &dataRoot)
{
    m_model.setTree(library::buildLibraryTreeTop(dataRoot));
    m_firstLevelsOnly = true;
}

void WholeTreeListing::start(const QString &dataRoot, std::function<void()> ready)
{
    if (!m_firstLevelsOnly || isRunning())
        return;
    // A stop source stays stopped once used, so each scan needs a fresh one.
    m_stop = {};
    library::FolderVisited onFolder;
    if (m_beforeEachFolder)
        onFolder = [hold = m_beforeEachFolder, stop = m_stop.get_token()] { hold(stop); };
    m_listing = library::startLibraryScan(dataRoot, m_stop.get_token(), std::move(onFolder), std::move(ready));
}

bool WholeTreeListing::takeTree(const library::FolderVisited &whileWaiting)
{
    if (!m_firstLevelsOnly || !isRunning())
        return false;
    // Without whileWaiting the loop is skipped and get() below blocks instead.
    while (whileWaiting && m_listing.wait_for(WaitStep) != std::future_status::ready)
        whileWaiting();
    const KeptRows kept = keepRows(m_view, m_model);
    // get() empties the future, so isRunning() turns false and a second takeTree changes nothing.
    m_model.setTree(m_listing.get());
    m_firstLevelsOnly = false;
    restoreRows(m_view, m_model, kept);
    return true;
}

void WholeTreeListing::relist(const QString &dataRoot, const library::FolderVisited &onFolder)
{
    stop();
    m_model.relist(dataRoot, onFolder);
    m_firstLevelsOnly = false;
}

// The listing's thread sees the stop before its next folder; dropping the future waits for that.
void WholeTreeListing::stop()
{
    if (!isRunning())
        return;
    m_stop.request_stop();
    m_listing = {};
}

} // namespace ui
