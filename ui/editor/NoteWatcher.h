#pragma once

#include "notes/FileIdentity.h"

#include "base/ParentFolder.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace ui {

// Tells when the note at one path may have changed on disk: rewritten in place, replaced by a rename (as
// sync tools and most editors save), deleted, or created again. It watches the note and its folder: the
// note's own watch follows its file, which a rename over the name or a delete leaves behind, so the folder's
// watch sees the new file arrive and the note is watched again from the next check on. Bursts of events
// (another program writing in steps, our own temporary file and rename) end in one check a moment later.
//
// The kernel's notifications are taken directly rather than through QFileSystemWatcher, which names files by
// QFile::encodeName: a note or folder whose name is not UTF-8 would not be watched. Each watch is set through
// a descriptor of the file or folder, reached the way every file operation here reaches it, so names of any
// bytes and paths deeper than PATH_MAX are watched too.
class NoteWatcher : public QObject {
    Q_OBJECT

public:
    explicit NoteWatcher(QObject *parent = nullptr);
    ~NoteWatcher() override;

    // Watches path (and its folder) instead of what was watched before.
    void watch(const QString &path);
    void stop();
    bool watching() const { return !m_path.isEmpty(); }
    // Checks again shortly, as if something had changed.
    void checkSoon();

    // From the first event to the check: long enough to see a burst of writes out, short enough that the
    // change shows at once.
    static constexpr int SettleMs = 100;

signals:
    // The note may have changed; now is what stands at the path at this moment.
    void changed(const notes::FileIdentity &now);

private:
    struct Watch {
        int wd = -1;
        notes::FileIdentity file; // what the watch is on
    };

    void check();
    void readNotifications();
    // Watches what stands at the note's name and its folder now, unless the watches are on those already.
    // Gives the note's identity.
    notes::FileIdentity watchWhatStandsThere();
    void follow(Watch &watch, const notes::FileIdentity &now, int descriptor, std::uint32_t events);
    void drop(Watch &watch);

    base::UniqueFd m_inotify;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_settle;
    QString m_path;
    Watch m_folder;
    Watch m_file;
};

} // namespace ui
