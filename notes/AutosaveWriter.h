#pragma once

#include "notes/FileIdentity.h"
#include "notes/NoteFile.h"
#include "notes/TextMirror.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

namespace notes {

// The text a write reads, where its owner keeps it (the editor's buffer), on the owner's thread.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::size_t length() const = 0;
    // Text from position on, contiguous where it is kept: at most most bytes, and at least one while
    // position < length(). Valid until the text changes.
    virtual std::string_view runAt(std::size_t position, std::size_t most) const = 0;
};

// Writes notes without making typing wait for the disk or for the size of the note. The writer keeps its own
// copy of the note's text, a mirror, on its worker thread: the owner tells it every edit as the editor makes
// it (a few bytes per key: the owner pays for the size of the change, never for the size of the note), and
// the worker applies the edits and writes the mirror, converted to the note's form, with the same atomic,
// guarded replace as writeNoteIfUnchanged. Creating the temporary file, writing, flushing and renaming can
// each wait behind another program's flushes on the same disk; the owner only learns the outcome, when
// finished() arrives or by waiting.
//
// The owner counts the length the mirror has once its edits are applied, and the worker checks that count
// before it writes: a mirror that lost track of the editor is never written (see mirrorFollows()).
class AutosaveWriter : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        GuardedWrite write;
        // The mirror did not hold the text the write was started for: nothing was written, and the mirror
        // must be rebuilt (rebuildMirror) before the next write.
        bool mirrorLost = false;
    };

    explicit AutosaveWriter(QObject *parent = nullptr);
    ~AutosaveWriter() override; // waits for a running write; its outcome is dropped

    // Empties the mirror, with room for capacity bytes (the note about to be read into it).
    void resetMirror(std::size_t capacity);
    // The text changes: size bytes of text inserted at position, or removed from there. Copies what it needs.
    void insertIntoMirror(std::size_t position, const char *text, std::size_t size);
    void eraseFromMirror(std::size_t position, std::size_t size);
    // Makes the mirror a copy of text as it is now: the repair for a mirror that no longer follows.
    void rebuildMirror(const TextSource &text);
    // The mirror holds, as far as the edits told can say, a text of length bytes: every edit told fitted the
    // text before it, and the worker found no fault since the last reset.
    bool mirrorFollows(std::size_t length) const { return !m_mirrorLost && m_mirrorLength == length; }

    // A write was started and its outcome has not been taken yet.
    bool isBusy() const { return m_busy; }
    // Starts a write of the mirror, with every edit told so far, to path in the given line-break form,
    // provided the note is still expected right before it is replaced (see writeNoteIfUnchanged). Edits told
    // from now on are for the next write. Only while not busy.
    void start(const QString &path, LineBreak form, const FileIdentity &expected);

    // Blocks until the write ends and takes its outcome. Only while busy.
    Outcome wait();
    // The outcome of a write that has ended, if it was not taken yet.
    std::optional<Outcome> takeIfFinished();

signals:
    // Emitted from the worker thread when a write ends: connect it queued.
    void finished();

private:
    struct Edit {
        enum class Kind { Reset, Insert, Erase };
        Kind kind;
        std::size_t position;
        std::size_t size;
        QByteArray text;
    };

    void tell(Edit edit);
    void applyTold(std::size_t count);
    Edit takeEdit();
    bool apply(const Edit &edit);
    bool applyOrThrow(const Edit &edit);
    Outcome writeMirror(const QString &path, LineBreak form, std::size_t length);

    // Owner's side.
    std::size_t m_told = 0;         // edits told so far
    std::size_t m_mirrorLength = 0; // the mirror's length once they are applied
    std::size_t m_untakenBytes = 0; // text told since the worker was last asked to take the edits
    bool m_mirrorLost = false;
    bool m_busy = false;
    // Shared, under m_editsLock: edits told and not yet taken by the worker, oldest first.
    QMutex m_editsLock;
    std::deque<Edit> m_edits;
    // Worker's side.
    TextMirror m_mirror;
    std::size_t m_applied = 0;
    bool m_mirrorFault = false;
    FileIdentity m_expected;
    // One thread kept alive: no start-up per write, and edits and writes run in the order they were asked for.
    // Its waitForDone() ends the thread, so a write is waited for through m_ended instead.
    QThreadPool m_worker;
    QSemaphore m_ended; // released once by each write as it ends
    std::atomic<bool> m_done{false};
    Outcome m_outcome; // written by the worker before m_done and m_ended, read by the owner after them
};

} // namespace notes
