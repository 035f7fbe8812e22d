#include "ui/editor/NoteWatcher.h"

#include <QFileInfo>

namespace ui {
namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool sameFile(const notes::FileIdentity &a, const notes::FileIdentity &b)
{
    return a.exists == b.exists && a.inode == b.inode && a.device == b.device;
}

} // namespace

NoteWatcher::NoteWatcher(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &NoteWatcher::check);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &NoteWatcher::checkSoon);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &NoteWatcher::checkSoon);
}

void NoteWatcher::watch(const QString &path)
{
    stop();
    m_path = path;
    m_watcher.addPath(folderOf(path));
    watchFileOf(notes::FileIdentity::of(path));
}

void NoteWatcher::stop()
{
    m_settle.stop();
    m_path.clear();
    m_watchedFile = {};
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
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
    if (!watching())
        return;
    const notes::FileIdentity now = notes::FileIdentity::of(m_path);
    watchFileOf(now);
    const QString folder = folderOf(m_path);
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder); // the folder was removed and made again
    emit changed(now);
}

// The watch of a file stays with the file it was set on, so a note replaced by a rename is watched afresh.
void NoteWatcher::watchFileOf(const notes::FileIdentity &now)
{
    if (sameFile(now, m_watchedFile) && m_watcher.files().contains(m_path))
        return;
    if (m_watcher.files().contains(m_path))
        m_watcher.removePath(m_path);
    m_watchedFile = {};
    if (now.exists && m_watcher.addPath(m_path))
        m_watchedFile = now;
}

} // namespace ui
