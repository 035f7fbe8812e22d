#include "ui/editor/NoteWatcher.h"

#include "base/FileNames.h"
#include "base/KernelWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {
namespace {

constexpr std::uint32_t FolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t FileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

bool sameFile(const notes::FileIdentity &a, const notes::FileIdentity &b)
{
    return a.exists == b.exists && a.inode == b.inode && a.device == b.device;
}

notes::FileIdentity identityOf(int descriptor)
{
    struct stat status {};
    return descriptor >= 0 && ::fstat(descriptor, &status) == 0 ? notes::FileIdentity::of(status)
                                                                : notes::FileIdentity{};
}

} // namespace

NoteWatcher::NoteWatcher(QObject *parent)
    : QObject(parent)
    , m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &NoteWatcher::check);
    if (m_inotify.valid()) {
        m_notifier = new QSocketNotifier(m_inotify.get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &NoteWatcher::readNotifications);
    }
}

NoteWatcher::~NoteWatcher() = default; // closing the inotify descriptor drops every watch

void NoteWatcher::watch(const QString &path)
{
    stop();
    m_path = path;
    watchWhatStandsThere();
}

void NoteWatcher::stop()
{
    m_settle.stop();
    m_path.clear();
    drop(m_file);
    drop(m_folder);
}

// Not restarted by later events: a folder that never rests (a sync tool busy with other notes beside this
// one) still gets its check every SettleMs.
void NoteWatcher::checkSoon()
{
    if (watching() && !m_settle.isActive())
        m_settle.start();
}

void NoteWatcher::check()
{
    if (watching())
        emit changed(watchWhatStandsThere());
}

void NoteWatcher::readNotifications()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t length = ::read(m_inotify.get(), buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // The kernel has dropped a watch: ours, dropped on purpose, or one whose file or folder is gone,
            // which its IN_DELETE_SELF or IN_MOVE_SELF has told already. The next check sets a new one.
            if (event->mask & IN_IGNORED) {
                for (Watch *w : {&m_file, &m_folder}) {
                    if (w->wd == event->wd)
                        *w = {};
                }
                continue;
            }
            // Events still queued for the previous note's watches are no news about this one.
            if (event->wd == m_file.wd || event->wd == m_folder.wd || (event->mask & IN_Q_OVERFLOW))
                any = true;
        }
    }
    if (any)
        checkSoon();
}

notes::FileIdentity NoteWatcher::watchWhatStandsThere()
{
    const base::ParentFolder parent = base::openParentFolder(base::encodeFileName(m_path));
    if (!parent.folder.valid()) {
        drop(m_file);
        return {};
    }
    follow(m_folder, identityOf(parent.folder.get()), parent.folder.get(), FolderEvents);
    // O_PATH: a descriptor that only names the file, so no read access and no opening of a device or a fifo.
    const base::UniqueFd file(::openat(parent.folder.get(), parent.name.constData(), O_PATH | O_CLOEXEC));
    const notes::FileIdentity now = identityOf(file.get());
    if (now.exists)
        follow(m_file, now, file.get(), FileEvents);
    else
        drop(m_file);
    return now;
}

void NoteWatcher::follow(Watch &watch, const notes::FileIdentity &now, int descriptor, std::uint32_t events)
{
    if (watch.wd >= 0 && sameFile(watch.file, now))
        return;
    drop(watch);
    if (!m_inotify.valid())
        return;
    const int wd = base::watchDescriptor(m_inotify.get(), descriptor, events);
    if (wd >= 0)
        watch = {wd, now};
}

void NoteWatcher::drop(Watch &watch)
{
    // The note and its folder are different files, so their watches never share a descriptor.
    if (watch.wd >= 0)
        ::inotify_rm_watch(m_inotify.get(), watch.wd);
    watch = {};
}

} // namespace ui
