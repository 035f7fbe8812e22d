#pragma once

#include "notes/AutosaveWriter.h"
#include "notes/FileIdentity.h"
#include "notes/NoteFile.h"
#include "ui/editor/LineSpan.h"
#include "ui/editor/NoteWatcher.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ui {

class NoteEditor;

// The state that links the window to the note in the editor: `CurrentPath`, whether the editor holds that
// note (only then is it writable and does autosave write), the note's line-break form, and what the file
// looked like after our last read or write, so a change made by another program is never overwritten.
//
// Autosave writes the editor's whole text when it differs from what was last read from or written to the note
// (Scintilla's save point, so asking costs nothing even for a huge note): a click or an arrow key leaves the
// file alone, its time, its inode and its missing byte-order mark included. Every write runs on the writer's
// worker thread (see notes::AutosaveWriter), from the writer's own copy of the text, which follows every
// change the editor tells: a key is repainted without waiting for the disk, however busy another program
// keeps it, and a write costs this thread what the change since the last one costs, whatever the note's
// size. The text counts as saved when its write starts. Releases that arrive while a write is on its way are
// folded into one more write of the newest text when the running one ends; its outcome (a failure's box, a
// conflict copy, what the note looks like now) is taken on the UI thread.
//
// The library is shared with sync tools and other editors, so the open note follows the disk: while the
// editor holds nothing unwritten, a note that another program rewrote or replaced is read again (one undo
// step), and one it deleted leaves the editor read-only with its text. With something unwritten the next
// write finds the change and keeps the editor's text in a conflict copy instead.
class NoteSession : public QObject {
    Q_OBJECT

public:
    // What following the disk did to the editor.
    enum class DiskChange {
        Reloaded,   // the note was read again after another program changed it
        Removed,    // another program deleted the note: the editor keeps its text, read-only
        Unreadable, // the note's new bytes are not UTF-8: the editor is empty and read-only, as after a failed read
    };
    Q_ENUM(DiskChange)

    explicit NoteSession(NoteEditor &editor, QObject *parent = nullptr);
    ~NoteSession() override; // lets a running write end; call waitForWrites() first to also save pending text

    // What a tree click opens.
    enum class NodeContent {
        Folder, // the editor keeps its text, read-only
        Note,   // read into the editor
    };

    const QString &currentPath() const { return m_path; }
    // A tree click on the node at path: it becomes currentPath() (see setCurrentPath()) and a note is read
    // (see loadCurrentNote()); opening() comes in between, before a large note's read keeps the window busy.
    // False when the note's read failed.
    bool openNode(const QString &path, NodeContent content);
    // Selects span in the note the editor holds, scrolled into view; false, selecting nothing, while the editor
    // holds no note (see holdsNote()).
    bool selectSpan(const LineSpan &span);
    // A tree click: the editor turns read-only at once and keeps its text until the note is read.
    void setCurrentPath(const QString &path);
    // Reads currentPath() into the editor. On success the whole text is replaced, the undo history emptied,
    // the caret put at line 1 column 1, the view scrolled to the top and the editor made writable. On failure
    // the editor is emptied and read-only, and nothing is written to that note until a later read succeeds.
    bool loadCurrentNote();
    // After a refresh, create, rename or delete: currentPath() empties, the editor keeps its text, read-only.
    void forgetNote();
    // The new-note command: empties the text and the undo history. The editor no longer holds any note, so
    // it is read-only and autosave writes nothing until a note is read.
    void clearEditor();
    // Writes the editor's whole text to currentPath() in the note's own form while the editor holds that note
    // and its text differs from what was last read or written there (a failed write counts as not written);
    // otherwise does nothing. Failures arrive as writeFailed. A note that another program changed or removed
    // since our last read or write (checked by the writer right before it replaces the note) is left as it is:
    // the editor's text goes to a conflict copy beside it and the editor turns read-only.
    void autosave();
    // Blocks until no write is in flight and the newest text has been written.
    void waitForWrites();
    // A write is on its way: its outcome is taken once the event loop runs, or by waitForWrites().
    bool isWriting() const { return m_writer.isBusy(); }
    // When the program ends: also writes a change that no release has saved yet (a key still held down when
    // the window closes, or when a signal ends the program, or a write that failed), then waits for every write.
    void finishWrites();
    // Compares the note on disk with what we last read or wrote and follows a change another program made.
    // Runs by itself when the note or its folder changes and when the window or the editor gets the focus.
    void checkDisk();

    // Where a conflict copy goes when the note's own folder is gone (ends in "/").
    void setLibraryRoot(const QString &root) { m_libraryRoot = root; }

    bool holdsNote() const { return m_holdsNote; }
    // The editor is read-only because the last read of currentPath() failed.
    bool readFailed() const { return m_readFailed; }
    // The failed read is a legacy Chinese note (GB18030), shown read-only; nothing ever writes it.
    bool showsGb18030Note() const { return m_readFailed && m_gb18030Shown; }
    notes::LineBreak lineBreak() const { return m_form; }

signals:
    // openNode() has made path currentPath() and is about to read it.
    void opening(const QString &path);
    // The text for the error box when a write failed or was refused. Releases folded into a write that fails
    // the same way as the last one, with no key or mouse press since, add no second message.
    void writeFailed(const QString &message);
    // The text for the error box when a note was refused before it was read (larger than the editor holds).
    void readRefused(const QString &message);
    // A key, paste or drop tried to change the text while the editor is read-only.
    void editRefused();
    // The editor followed a change that another program made to the open note.
    void followedDisk(ui::NoteSession::DiskChange change);

private:
    void holdNote();
    void releaseNote();
    bool holdsUnwrittenText() const;
    void followDisk(const notes::FileIdentity &now);
    void reloadNote();
    void showRemoved(const notes::FileIdentity &now);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void writeMirror();
    void finishWrite();
    void applyOutcome(const notes::AutosaveWriter::Outcome &result, quint64 pressAtStart);
    struct KeptText {
        QString message; // for the error box
        bool copied = false;
    };
    KeptText keepRefusedText(notes::OutsideChange change);
    void showTheirText();
    void reportFailure(const QString &message, quint64 pressAtStart);

    NoteEditor &m_editor;
    std::unique_ptr<notes::TextSource> m_text; // the editor's buffer, as the writer copies it
    notes::AutosaveWriter m_writer;
    QString m_path;
    bool m_holdsNote = false;
    bool m_readFailed = false;
    bool m_gb18030Shown = false;     // set by each read that fails the UTF-8 reader; see showsGb18030Note()
    bool m_dirty = false;            // a release arrived while a write was on its way
    bool m_writeFailed = false;      // the last write failed: the text is not on disk whatever the save point says
    bool m_mirrorTakenAgain = false; // the last write was refused for a lost mirror, which was then taken again
    NoteWatcher m_disk;              // watches the note while the editor follows it: from a read until the note is left
    notes::LineBreak m_form = notes::LineBreak::Dos;
    notes::FileIdentity m_identity;
    QString m_libraryRoot;
    quint64 m_presses = 0;        // key and mouse presses that reached the editor
    quint64 m_pressesAtWrite = 0; // m_presses when the running write started
    QString m_lastFailure;        // the message of the last failed write, until a write succeeds
    quint64 m_lastFailurePresses = 0;
};

} // namespace ui
