#pragma once

#include "library/LibraryScan.h"
#include "library/LibraryTree.h"

#include <QString>

#include <functional>
#include <future>
#include <stop_token>

class QTreeView;

namespace ui {

class LibraryModel;

// The tree's two states at start-up: first only its first levels, shown at once, then the whole library,
// listed on a thread of its own (started just after the first paint) and put in their place with what the
// user did with them meanwhile. A refresh lists the disk afresh, so it stops that listing between two
// folders instead of waiting for it; no listing outlives this object.
class WholeTreeListing {
public:
    // Called on the listing's thread before each folder it lists, with the listing's stop token; tests use
    // it to hold the listing up.
    using FolderHold = std::function<void(const std::stop_token &)>;

    WholeTreeListing(LibraryModel &model, QTreeView &view, FolderHold beforeEachFolder = {});
    ~WholeTreeListing(); // stops the listing and waits for its thread
    WholeTreeListing(const WholeTreeListing &) = delete;
    WholeTreeListing &operator=(const WholeTreeListing &) = delete;

    void showFirstLevels(const QString &dataRoot);
    bool showsFirstLevelsOnly() const { return m_firstLevelsOnly; }
    // Lists dataRoot while the first levels are shown; ready is called on the listing's thread once its
    // tree is complete (never after a stop).
    void start(const QString &dataRoot, std::function<void()> ready);
    bool isRunning() const { return m_listing.valid(); }
    // Puts the listing's tree in place of the first levels, first waiting for the listing to end (calling
    // whileWaiting meanwhile). Returns false, changing nothing, when no listing runs.
    bool takeTree(const library::FolderVisited &whileWaiting = {});
    // Stops the listing, drops it, and lists dataRoot afresh into the tree (onFolder as the scan runs).
    void relist(const QString &dataRoot, const library::FolderVisited &onFolder);

private:
    void stop();

    LibraryModel &m_model;
    QTreeView &m_view;
    const FolderHold m_beforeEachFolder;
    bool m_firstLevelsOnly = false;
    std::stop_source m_stop;
    std::future<library::LibraryTree> m_listing; // until the tree takes it or a refresh drops it
};

} // namespace ui
