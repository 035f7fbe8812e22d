#include "ui/window/TreeWatcher.h"

#include "library/Attachments.h"
#include "ui/window/LibraryModel.h"

#include "base/FileNames.h"
#include "base/KernelWatch.h"

#include <QEvent>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace ui {

using library::NodeIndex;
using library::NoNode;

namespace {

// What changes a folder's listing. Links are followed, as the scan follows them.
constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

constexpr QStringView LimitMessage =
    u"Quillmere: 已达到系统的目录监视上限(fs.inotify.max_user_watches),其余目录的变化在窗口激活时才会显示。\n";

} // namespace

TreeWatcher::TreeWatcher(LibraryModel &model, std::function<QString()> dataRoot, QObject *window)
    : QObject(window)
    , m_model(model)
    , m_dataRoot(std::move(dataRoot))
{
    window->installEventFilter(this);
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TreeWatcher::readNotifications);
    }
    m_gather.setSingleShot(true);
    m_gather.setInterval(GatherMs);
    connect(&m_gather, &QTimer::timeout, this, &TreeWatcher::followChangedFolders);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TreeWatcher::watchWholeTree);
    connect(&m_model, &LibraryModel::nodesInserted, this, &TreeWatcher::watchNewNodes);
    connect(&m_model, &LibraryModel::nodesRemoved, this, &TreeWatcher::forgetNodes);
    watchWholeTree();
}

TreeWatcher::~TreeWatcher()
{
    if (m_inotify >= 0)
        (void)::close(m_inotify); // drops every watch; nothing to lose when that fails
}

std::size_t TreeWatcher::unwatchedCount() const
{
    return std::size_t(std::count_if(m_watches.begin(), m_watches.end(), [](const Watch &w) { return w.wd < 0; }));
}

QString TreeWatcher::pathOf(NodeIndex folder) const
{
    const QString root = m_dataRoot();
    return folder == NoNode ? root : root + m_model.tree().relativePath(folder);
}

TreeWatcher::Watch TreeWatcher::watch(NodeIndex folder)
{
    const bool belowLimit =
        m_limit == std::numeric_limits<std::size_t>::max() || m_watches.size() - unwatchedCount() < m_limit;
    if (m_inotify >= 0 && belowLimit) {
        const int wd = base::watchEntry(m_inotify, base::encodeFileName(pathOf(folder)), WatchedEvents);
        if (wd >= 0)
            return {wd, folder};
        // A folder refused for another reason than the watch limit is listed on activation all the same.
        if (errno != ENOSPC && errno != ENOMEM)
            return {m_nextUnwatchedKey--, folder};
    }
    reportLimitOnce();
    return {m_nextUnwatchedKey--, folder};
}

void TreeWatcher::reportLimitOnce()
{
    if (m_limitReported)
        return;
    m_limitReported = true;
    std::fputs(LimitMessage.toString().toLocal8Bit().constData(), stderr);
}

// After a rebuild every folder is watched afresh: the kernel gives a folder that is still watched its old
// descriptor back, and only the descriptors no folder holds any more are dropped.
void TreeWatcher::watchWholeTree()
{
    const std::vector<Watch> old = std::move(m_watches);
    m_watches.clear();
    m_changed.clear();
    m_watches.push_back(watch(NoNode));
    watchNewNodes(0, m_model.tree().size());
    for (const Watch &w : old) {
        if (w.wd >= 0 && !find(w.wd))
            ::inotify_rm_watch(m_inotify, w.wd);
    }
}

void TreeWatcher::watchNewNodes(NodeIndex first, NodeIndex count)
{
    for (Watch &w : m_watches) {
        if (w.folder >= first)
            w.folder += count;
    }
    const library::LibraryTree &tree = m_model.tree();
    for (NodeIndex node = first; node < first + count; ++node) {
        if (tree.kind(node) == library::NodeKind::Folder)
            m_watches.push_back(watch(node));
    }
}

void TreeWatcher::forgetNodes(NodeIndex first, NodeIndex count)
{
    std::vector<int> dropped;
    std::erase_if(m_watches, [&](const Watch &w) {
        const bool gone = w.folder >= first && w.folder < first + count;
        if (gone && w.wd >= 0)
            dropped.push_back(w.wd);
        return gone;
    });
    for (Watch &w : m_watches) {
        if (w.folder >= first + count)
            w.folder -= count;
    }
    // A folder moved elsewhere in the library may already be watched at its new place, by the same descriptor.
    for (const int wd : dropped) {
        if (!find(wd))
            ::inotify_rm_watch(m_inotify, wd);
    }
}

const TreeWatcher::Watch *TreeWatcher::find(int wd) const
{
    const auto found = std::find_if(m_watches.begin(), m_watches.end(), [wd](const Watch &w) { return w.wd == wd; });
    return found == m_watches.end() ? nullptr : &*found;
}

bool TreeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        checkUnwatched();
    return QObject::eventFilter(watched, event);
}

bool TreeWatcher::isAttachmentFolder(int wd) const
{
    if (m_model.relisting())
        return false; // the reset that ends the refresh watches every folder afresh
    const Watch *w = find(wd);
    return w && w->folder != NoNode && m_model.tree().name(w->folder).endsWith(library::AttachmentSuffix);
}

void TreeWatcher::readNotifications()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Notifications were lost: every folder may have changed.
                for (const Watch &w : m_watches)
                    m_changed.push_back(w.wd);
            } else if (event->mask & IN_IGNORED) {
                // The folder is gone and its watch with it; its parent's listing removes its node.
                std::erase_if(m_watches, [wd = event->wd](const Watch &w) { return w.wd == wd; });
            } else if (event->len == 0 || event->name[0] != '.' || isAttachmentFolder(event->wd)) {
                // A hidden name is no node (a note being saved passes through one); it counts only for
                // whether an attachment folder is empty.
                m_changed.push_back(event->wd);
            }
        }
    }
    if (!m_changed.empty() && !m_gather.isActive())
        m_gather.start();
}

void TreeWatcher::followChangedFolders()
{
    // A refresh lists every folder anyway, and its reset watches them afresh; the node numbers of the watches
    // name nothing until then.
    if (m_model.relisting()) {
        m_changed.clear();
        return;
    }
    std::vector<int> changed = std::move(m_changed);
    m_changed.clear();
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const int wd : changed)
        follow(wd);
}

// Node numbers move with every edit; the watch descriptor does not, so the folder is looked up afresh.
void TreeWatcher::follow(int wd)
{
    const Watch *w = find(wd);
    if (!w)
        return; // its folder went with an earlier edit
    const NodeIndex folder = w->folder;
    m_model.followFolder(folder, pathOf(folder));
    // Whether an attachment folder holds anything shows on its note or folder, which its parent lists.
    const library::LibraryTree &tree = m_model.tree();
    if (folder != NoNode && folder < tree.size() && tree.name(folder).endsWith(library::AttachmentSuffix)) {
        const NodeIndex parent = tree.parent(folder);
        m_model.followFolder(parent, pathOf(parent));
    }
}

void TreeWatcher::checkUnwatched()
{
    if (m_model.relisting())
        return;
    std::vector<int> keys;
    for (const Watch &w : m_watches) {
        if (w.wd < 0)
            keys.push_back(w.wd);
    }
    for (const int key : keys)
        follow(key);
}

} // namespace ui
