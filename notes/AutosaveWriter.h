#pragma once

#include "notes/FileIdentity.h"
#include "notes/NoteFile.h"
#include "notes/StagedNote.h"

#include <QObject>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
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

// Writes notes without making typing wait for the disk: the file system work of every write runs on one
// worker thread, and the outcome is taken when finished() arrives or by waiting. A small note is copied as
// it is when the write starts and written whole by the worker (startCopy()): creating the temporary file,
// writing, flushing and renaming can each wait behind another program's flushes on the same disk. A large
// note is staged instead, without a copy of it in memory: piece by piece, between the user's keys, its text
// goes from where the editor keeps it into the note's temporary file (stageSome()). Edits meanwhile are
// fine: one at or after the staged part is simply staged later, and one before it takes the text back from
// there (textChangesFrom()). Once the whole text is staged, the worker flushes the file and renames it over
// the note.
class AutosaveWriter : public QObject {
    Q_OBJECT

public:
    using Outcome = GuardedWrite;

    // stageBytes: the most stageSome() hands over in one call; stagingLimit: how long a write may take to stage
    // before stageSome() stages the rest at once.
    explicit AutosaveWriter(std::size_t stageBytes = StageBytes, std::chrono::milliseconds stagingLimit = StagingLimit,
                            QObject *parent = nullptr);
    ~AutosaveWriter() override; // waits for a running commit; its outcome is dropped

    // A write was started and its outcome has not been taken yet.
    bool isBusy() const { return m_busy; }
    // A write was started and still takes text from its source.
    bool isStaging() const { return m_staging != nullptr; }

    // Starts a write of text to path in the given line-break form, provided the note is still expected right
    // before it is replaced (see writeNoteIfUnchanged). Only while not busy; text must outlive the staging.
    void start(const TextSource &text, const QString &path, LineBreak form, const FileIdentity &expected);
    // The same write of a copy of the text as it is now, handed to the worker at once: never staging. Copying
    // a note costs about a tenth of a millisecond per MiB. Only while not busy.
    void startCopy(const TextSource &text, const QString &path, LineBreak form, const FileIdentity &expected);
    // While staging: the text is about to change from position on.
    void textChangesFrom(std::size_t position);
    // Stages the next few MiB of text, or all that is left once the write has been staging for longer than
    // its limit: keys typed before the staged part keep taking it back, and without a limit a user typing
    // steadily near the start of a large note would never see it saved. Once everything is staged, hands the commit to the worker and returns
    // false: the text may change from then on without changing this write.
    bool stageSome();

    // Stages what is left, blocks until the commit ends and takes its outcome. Only while busy.
    Outcome wait();
    // The outcome of a write that has ended, if it was not taken yet.
    std::optional<Outcome> takeIfFinished();

    // Bytes stageSome() hands over at most in one call: a few milliseconds of the system's copying.
    static constexpr std::size_t StageBytes = std::size_t(4) * 1024 * 1024;
    // Staging 100 MB at once stalls the window for some 40 ms; that is paid at most once a second.
    static constexpr std::chrono::milliseconds StagingLimit{1000};

signals:
    // Emitted from the worker thread when a commit ends: connect it queued.
    void finished();

private:
    void begin(const FileIdentity &expected);
    void runOnWorker(std::function<Outcome()> write);
    void commitInBackground();

    const std::size_t m_stageBytes;
    const std::chrono::milliseconds m_stagingLimit;
    std::chrono::steady_clock::time_point m_stagingSince;
    const TextSource *m_source = nullptr;
    std::unique_ptr<StagedNote> m_staging; // the write taking text; moves to m_committing once staged
    std::unique_ptr<StagedNote> m_committing;
    FileIdentity m_expected;
    // One thread kept alive: no start-up per write. Its waitForDone() ends the thread, so a write is waited
    // for through m_ended instead.
    QThreadPool m_worker;
    QSemaphore m_ended; // released once by each write as it ends
    bool m_busy = false;
    std::atomic<bool> m_done{false};
    Outcome m_outcome; // written by the worker before m_done and m_ended, read by the owner after them
};

} // namespace notes
