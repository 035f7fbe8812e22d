#pragma once

#include "notes/FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace ui {

// Tells when the note at one path may have changed on disk: rewritten in place, replaced by a rename (as
// sync tools and most editors save), deleted, or created again. It watches the note and its folder: the
// note's own watch follows its file, which a rename over the name or a delete leaves behind, so the folder's
// watch sees the new file arrive and the note is watched again from the next check on. Bursts of events
// (another program writing in steps, our own temporary file and rename) end in one check a moment later.
class NoteWatcher : public QObject {
    Q_OBJECT

public:
    explicit NoteWatcher(QObject *parent = nullptr);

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
    void check();
    void watchFileOf(const notes::FileIdentity &now);

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_path;
    notes::FileIdentity m_watchedFile; // the file whose own changes reach m_watcher
};

} // namespace ui
