#include "ui/editor/NoteSession.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteEditorLoader.h"
#include "ui/editor/TextReplacement.h"

#include "base/FileNames.h"
#include "notes/ConflictCopy.h"
#include "notes/NoteErrors.h"

#include <QDateTime>
#include <QEvent>

#include <utility>

namespace ui {
namespace {

constexpr QStringView MirrorLostMessage =
    u"自动保存的内部副本与编辑器中的内容不一致,笔记未保存。请先用\"复制\"保存编辑器中的内容";

class EditorText : public notes::TextSource {
public:
    explicit EditorText(const NoteEditor &editor)
        : m_editor(editor)
    {}
    std::size_t length() const override { return m_editor.textLength(); }
    std::string_view runAt(std::size_t position, std::size_t most) const override
    {
        return m_editor.textRunAt(position, most);
    }

private:
    const NoteEditor &m_editor;
};

// The note's text goes to the editor as it is read and, the same bytes, to the writer's mirror: the mirror
// starts from the read itself, with no second read that another program's save could slip under.
class EditorAndMirror final : public notes::TextSink {
public:
    EditorAndMirror(NoteEditorLoader &loader, notes::AutosaveWriter &writer)
        : m_loader(loader)
        , m_writer(writer)
    {}
    void reserve(std::size_t bytes) override
    {
        m_loader.reserve(bytes);
        if (m_loader.refusal() == 0) // a note too large for the editor is not read: no room for it either
            m_writer.resetMirror(bytes);
    }
    void append(const char *data, std::size_t size) override
    {
        m_loader.append(data, size);
        m_writer.insertIntoMirror(m_appended, data, size);
        m_appended += size;
    }
    int refusal() const override { return m_loader.refusal(); }

private:
    NoteEditorLoader &m_loader;
    notes::AutosaveWriter &m_writer;
    std::size_t m_appended = 0;
};

} // namespace

NoteSession::NoteSession(NoteEditor &editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_text(std::make_unique<EditorText>(editor))
{
    connect(&m_writer, &notes::AutosaveWriter::finished, this, &NoteSession::finishWrite, Qt::QueuedConnection);
    connect(&m_editor, &NoteEditor::textErasing, &m_writer, &notes::AutosaveWriter::eraseFromMirror);
    connect(&m_editor, &NoteEditor::textInserted, &m_writer, &notes::AutosaveWriter::insertIntoMirror);
    connect(&m_editor, &QsciScintilla::modificationAttempted, this, &NoteSession::editRefused);
    connect(&m_disk, &NoteWatcher::changed, this, &NoteSession::followDisk);
    m_editor.installEventFilter(this);
    m_editor.viewport()->installEventFilter(this);
    m_editor.setReadOnly(true);
}

// The editor may already be gone here, so no further write is started.
NoteSession::~NoteSession() = default;

void NoteSession::setCurrentPath(const QString &path)
{
    waitForWrites();
    m_path = path;
    m_readFailed = false;
    releaseNote();
}

bool NoteSession::openNode(const QString &path, NodeContent content)
{
    setCurrentPath(path);
    emit opening(path);
    return content == NodeContent::Folder || loadCurrentNote();
}

bool NoteSession::selectSpan(const LineSpan &span)
{
    if (!m_holdsNote)
        return false;
    selectLineSpan(m_editor, span);
    return true;
}

bool NoteSession::loadCurrentNote()
{
    waitForWrites();
    releaseNote();
    // Taken before the read: a change made while we read shows up as a difference at the next write.
    const notes::FileIdentity identity = notes::FileIdentity::of(m_path);
    NoteEditorLoader loader(m_editor);
    m_editor.tellInsertion(); // belongs to the text being replaced, before the mirror starts again
    m_writer.resetMirror(0);
    EditorAndMirror sink(loader, m_writer);
    const base::Result<notes::LineBreak> form = notes::readNote(m_path, sink);
    m_readFailed = !form || !loader.commit();
    if (m_readFailed) {
        m_writer.resetMirror(0);
        m_gb18030Shown = loader.refusal() == 0 && showGb18030Note(m_editor, m_path);
        if (!m_gb18030Shown)
            m_editor.clearText();
        m_disk.stop();
        if (loader.refusal() != 0)
            emit readRefused(form ? notes::cannotOpenFile(m_path, loader.refusal()) : form.error());
        return false;
    }
    m_form = *form;
    m_identity = identity;
    holdNote();
    m_disk.watch(m_path);
    return true;
}

void NoteSession::forgetNote()
{
    waitForWrites();
    m_path.clear();
    m_readFailed = false;
    releaseNote();
}

void NoteSession::clearEditor()
{
    waitForWrites();
    m_readFailed = false;
    releaseNote();
    m_editor.clearText();
    m_writer.resetMirror(0);
}

void NoteSession::autosave()
{
    if (!m_holdsNote) {
        m_dirty = false;
        return;
    }
    if (!m_writeFailed && !m_editor.changedSinceSaved())
        return; // the note already holds this text (or a running write carries it)
    if (m_writer.isBusy()) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    m_pressesAtWrite = m_presses;
    writeMirror();
}

void NoteSession::waitForWrites()
{
    while (m_writer.isBusy()) {
        applyOutcome(m_writer.wait(), m_pressesAtWrite);
        if (m_dirty)
            autosave();
    }
}

void NoteSession::finishWrites()
{
    waitForWrites();
    autosave();
    waitForWrites();
}

void NoteSession::checkDisk()
{
    if (m_disk.watching())
        followDisk(notes::FileIdentity::of(m_path));
}

bool NoteSession::holdsUnwrittenText() const
{
    return m_holdsNote && (m_writeFailed || m_editor.changedSinceSaved());
}

void NoteSession::followDisk(const notes::FileIdentity &now)
{
    if (!m_disk.watching())
        return;
    if (m_writer.isBusy()) {
        m_disk.checkSoon(); // compared once our write has landed and told us what it left on disk
        return;
    }
    if (now == m_identity)
        return; // as we read or wrote it: our own writes end here
    if (holdsUnwrittenText())
        return; // the next write finds the change and keeps the editor's text in a conflict copy
    if (!now.exists)
        showRemoved(now);
    else
        reloadNote();
}

// The whole note is read again, but only what changed is replaced in the editor: the caret and the view stay
// where they were, and one undo brings the previous text back.
void NoteSession::reloadNote()
{
    const notes::FileIdentity identity = notes::FileIdentity::of(m_path);
    notes::NoteText note;
    const bool read =
        identity.size <= static_cast<std::int64_t>(NoteEditorLoader::LargestNote) && notes::readNote(m_path, note);
    if (!read) {
        const notes::FileIdentity after = notes::FileIdentity::of(m_path);
        if (!after.exists) {
            showRemoved(after);
            return;
        }
        m_identity = identity;
        m_holdsNote = false;
        m_readFailed = true;
        m_editor.setReadOnly(true);
        m_editor.clearText();
        m_writer.resetMirror(0);
        emit followedDisk(DiskChange::Unreadable);
        return;
    }
    if (m_readFailed) { // the editor is empty: nothing to undo back to
        if (loadCurrentNote())
            emit followedDisk(DiskChange::Reloaded);
        return;
    }
    replaceTextAsOneStep(m_editor, std::string_view(note.text.constData(), static_cast<std::size_t>(note.text.size())));
    m_editor.markSaved();
    m_form = note.form;
    m_identity = identity;
    holdNote();
    emit followedDisk(DiskChange::Reloaded);
}

// Nothing is written or created: the editor keeps the text for the user to copy.
void NoteSession::showRemoved(const notes::FileIdentity &now)
{
    m_identity = now; // a note created again differs from this
    m_holdsNote = false;
    m_dirty = false;
    m_editor.setReadOnly(true);
    emit followedDisk(DiskChange::Removed);
}

void NoteSession::holdNote()
{
    m_holdsNote = true;
    m_editor.setReadOnly(false);
}

void NoteSession::releaseNote()
{
    m_holdsNote = false;
    m_dirty = false;
    m_writeFailed = false;
    m_disk.stop();
    m_editor.setReadOnly(true);
}

// Coming back to the window, or into the editor, checks the note at once: the watch can miss a change (a
// network file system, the system's limit of watches reached), and a change made while the user was in the
// other program is then shown before the first key lands in the old text.
bool NoteSession::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        ++m_presses;
        break;
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        checkDisk();
        break;
    default:
        break;
    }
    return false;
}

// The write takes the text as the changes told so far leave it: a change from here on is for the next write.
// A mirror that does not hold as many bytes as the editor missed a change: it is never written, but copied
// again from the editor, on this thread, once.
void NoteSession::writeMirror()
{
    m_editor.tellInsertion();
    if (!m_writer.mirrorFollows(m_editor.textLength())) {
        qWarning("Quillmere: the autosave copy of \"%s\" no longer matched the editor and was taken again",
                 qUtf8Printable(base::shownFileName(m_path)));
        m_writer.rebuildMirror(*m_text);
    }
    m_writer.start(m_path, m_form, m_identity);
    m_editor.markSaved();
}

void NoteSession::finishWrite()
{
    const std::optional<notes::AutosaveWriter::Outcome> outcome = m_writer.takeIfFinished();
    if (!outcome)
        return; // already taken by waitForWrites
    applyOutcome(*outcome, m_pressesAtWrite);
    if (m_dirty)
        autosave();
}

// A write refused for a mirror that lost track of the editor wrote nothing and says nothing: the text is
// written again at once, from a mirror taken again. Should that one be refused too, the text stays unsaved
// and the user is told, rather than the writes going round for good.
void NoteSession::applyOutcome(const notes::AutosaveWriter::Outcome &result, quint64 pressAtStart)
{
    if (result.mirrorLost) {
        m_writeFailed = true;
        m_dirty = !std::exchange(m_mirrorTakenAgain, true);
        if (!m_dirty)
            reportFailure(MirrorLostMessage.toString(), pressAtStart);
        return;
    }
    m_mirrorTakenAgain = false;
    const notes::GuardedWrite &outcome = result.write;
    if (outcome.written) {
        m_identity = *outcome.written;
        m_writeFailed = false;
        m_lastFailure.clear();
    } else if (outcome.change != notes::OutsideChange::None) {
        const KeptText kept = keepRefusedText(outcome.change);
        releaseNote();
        if (kept.copied)
            showTheirText();
        reportFailure(kept.message, pressAtStart);
    } else {
        // Our bytes may stand at the name although the write failed: the next try must not take them for
        // another program's.
        if (outcome.replacedAnyway.exists)
            m_identity = outcome.replacedAnyway;
        m_writeFailed = true;
        reportFailure(outcome.written.error(), pressAtStart);
    }
}

// Once the editor's text is safe in the conflict copy, the editor follows the note as the other program left
// it (or, if it is gone, waits read-only for it to come back, as a sync tool's replace briefly removes it) and
// takes keys again, as after any outside change: otherwise keys typed on in a shared note (two people
// editing one note through a sync tool) would meet a read-only editor until the user clicked the note again.
// One undo brings the editor's text back, as an ordinary edit.
void NoteSession::showTheirText()
{
    m_disk.watch(m_path);
    reloadNote();
}

// The editor's newest text goes to a conflict copy: it holds at least what the refused write carried.
NoteSession::KeptText NoteSession::keepRefusedText(notes::OutsideChange change)
{
    const QString refusal = change == notes::OutsideChange::Removed
                                ? QStringLiteral("该笔记已被其他程序删除,为免重新创建未保存。")
                                : QStringLiteral("该笔记已被其他程序修改,为免覆盖未保存。");
    const base::Result<QString> copy =
        notes::writeConflictCopy(m_path, m_libraryRoot, m_editor.characterPointer(), m_editor.textLength(), m_form,
                                 QDateTime::currentDateTime());
    if (!copy)
        return {refusal
                + QStringLiteral("编辑器中的内容另存失败: %1。请先用\"复制\"保存编辑器中的内容").arg(copy.error())};
    const QString name = copy->mid(copy->lastIndexOf(u'/') + 1);
    return {refusal
                + QStringLiteral("编辑器中的内容已另存为 \"%1\"。请刷新目录树后查看").arg(base::shownFileName(name)),
            true};
}

// One box per press: a write that fails exactly as the previous one, with no press since that one started,
// only repeats what the user has just been told.
void NoteSession::reportFailure(const QString &message, quint64 pressAtStart)
{
    if (message == m_lastFailure && pressAtStart == m_lastFailurePresses)
        return;
    m_lastFailure = message;
    m_lastFailurePresses = pressAtStart;
    emit writeFailed(message);
}

} // namespace ui
