#pragma once

#include "library/LibraryTree.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

class QSocketNotifier;

namespace ui {

class LibraryModel;

// Keeps the tree's rows in line with folders that other programs change (a sync tool, a shell, another
// editor): one kernel watch (inotify) for the library folder and one for every folder of the tree, taken
// as the folders get listed. Notifications are gathered for a moment, as a sync tool writes many files at
// once; then each folder that changed is listed again and only its rows change (LibraryModel::followFolder).
// Folders the kernel refuses a watch (the user's watch limit) are listed again whenever the window is
// activated, and the limit is reported once on standard error.
class TreeWatcher : public QObject {
    Q_OBJECT
public:
    // window: the window whose activation lists the unwatched folders again; it owns the watcher.
    TreeWatcher(LibraryModel &model, std::function<QString()> dataRoot, QObject *window);
    ~TreeWatcher() override;

    // Acts as if the kernel refused any watch beyond the first limit ones, so the fallback can be tried.
    void setWatchLimit(std::size_t limit) { m_limit = limit; }
    // Lists again every folder that has no watch. Called when the window is activated.
    void checkUnwatched();
    std::size_t unwatchedCount() const;
    // The memory the watcher holds in this process (the kernel keeps the watches themselves).
    std::size_t memoryBytes() const
    {
        return sizeof(*this) + m_watches.capacity() * sizeof(Watch) + m_changed.capacity() * sizeof(int);
    }

    // How long notifications are gathered before the folders are listed again.
    static constexpr int GatherMs = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A watched folder (wd >= 0, the kernel's watch descriptor) or an unwatched one (wd < 0, a key of its own).
    struct Watch {
        int wd;
        library::NodeIndex folder; // NoNode: the library folder
    };

    void watchWholeTree();
    void watchNewNodes(library::NodeIndex first, library::NodeIndex count);
    void forgetNodes(library::NodeIndex first, library::NodeIndex count);
    Watch watch(library::NodeIndex folder);
    void reportLimitOnce();
    void readNotifications();
    void followChangedFolders();
    void follow(int wd);
    const Watch *find(int wd) const;
    bool isAttachmentFolder(int wd) const;
    QString pathOf(library::NodeIndex folder) const;

    LibraryModel &m_model;
    std::function<QString()> m_dataRoot;
    int m_inotify = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_gather;
    std::vector<Watch> m_watches;
    std::vector<int> m_changed; // watch descriptors or unwatched keys, in the order they came
    int m_nextUnwatchedKey = -1;
    std::size_t m_limit = std::numeric_limits<std::size_t>::max();
    bool m_limitReported = false;
};

} // namespace ui
