#include "ui/editor/NoteSession.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteEditorLoader.h"

#include "base/FileNames.h"
#include "notes/ConflictCopy.h"
#include "notes/NoteErrors.h"

#include <QDateTime>
#include <QEvent>

namespace ui {
namespace {

class EditorText : public notes::TextSource {
public:
    explicit EditorText(const NoteEditor &editor)
        : m_editor(editor)
    {
    }
    std::size_t length() const override { return m_editor.textLength(); }
    std::string_view runAt(std::size_t position, std::size_t most) const override
    {
        return m_editor.textRunAt(position, most);
    }

private:
    const NoteEditor &m_editor;
};

} // namespace

NoteSession::NoteSession(NoteEditor &editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_text(std::make_unique<EditorText>(editor))
{
    connect(&m_writer, &notes::AutosaveWriter::finished, this, &NoteSession::finishBackgroundWrite, Qt::QueuedConnection);
    connect(&m_editor, &NoteEditor::textChangesFrom, &m_writer, &notes::AutosaveWriter::textChangesFrom);
    m_stager.setInterval(0);
    connect(&m_stager, &QTimer::timeout, this, &NoteSession::stageMore);
    connect(&m_editor, &QsciScintilla::modificationAttempted, this, &NoteSession::editRefused);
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

bool NoteSession::loadCurrentNote()
{
    waitForWrites();
    releaseNote();
    // Taken before the read: a change made while we read shows up as a difference at the next write.
    const notes::FileIdentity identity = notes::FileIdentity::of(m_path);
    NoteEditorLoader loader(m_editor);
    const base::Result<notes::LineBreak> form = notes::readNote(m_path, loader);
    m_readFailed = !form || !loader.commit();
    if (m_readFailed) {
        m_gb18030Shown = loader.refusal() == 0 && showGb18030Note(m_editor, m_path);
        if (!m_gb18030Shown)
            m_editor.clearText();
        if (loader.refusal() != 0)
            emit readRefused(form ? notes::cannotOpenFile(m_path, loader.refusal()) : form.error());
        return false;
    }
    m_form = *form;
    m_identity = identity;
    holdNote();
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
}

void NoteSession::autosave()
{
    if (!m_holdsNote) {
        m_dirty = false;
        return;
    }
    if (m_writer.isStaging())
        return; // the write being staged takes this change too
    if (m_writer.isBusy()) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    const std::size_t size = m_editor.textLength();
    if (size < kBackgroundWriteBytes)
        writeInForeground(size);
    else
        writeInBackground();
}

void NoteSession::waitForWrites()
{
    while (m_writer.isBusy()) {
        finishStaging();
        applyOutcome(m_writer.wait(), m_backgroundPresses);
        if (m_dirty)
            autosave();
    }
}

void NoteSession::finishWrites()
{
    waitForWrites();
    if (m_holdsNote && m_editor.changedSinceSaved())
        autosave();
    waitForWrites();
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
    m_editor.setReadOnly(true);
}

bool NoteSession::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        ++m_presses;
    return false;
}

void NoteSession::writeInForeground(std::size_t size)
{
    m_editor.markSaved();
    applyOutcome(notes::writeNoteIfUnchanged(m_path, m_editor.characterPointer(), size, m_form, m_identity), m_presses);
}

void NoteSession::writeInBackground()
{
    m_backgroundPresses = m_presses;
    m_writer.start(*m_text, m_path, m_form, m_identity);
    m_stager.start();
}

void NoteSession::stageMore()
{
    if (!m_writer.stageSome())
        finishStaging();
}

// The write holds the text as it is now: a change from here on is for the next write.
void NoteSession::finishStaging()
{
    if (!m_stager.isActive())
        return;
    m_stager.stop();
    while (m_writer.stageSome()) {
    }
    m_editor.markSaved();
}

void NoteSession::finishBackgroundWrite()
{
    const std::optional<notes::AutosaveWriter::Outcome> outcome = m_writer.takeIfFinished();
    if (!outcome)
        return; // already taken by waitForWrites
    applyOutcome(*outcome, m_backgroundPresses);
    if (m_dirty)
        autosave();
}

void NoteSession::applyOutcome(const notes::GuardedWrite &outcome, quint64 pressAtStart)
{
    if (outcome.written) {
        m_identity = *outcome.written;
        m_lastFailure.clear();
    } else if (outcome.change != notes::OutsideChange::None) {
        releaseNote();
        reportFailure(keepRefusedText(outcome.change), pressAtStart);
    } else {
        reportFailure(outcome.written.error(), pressAtStart);
    }
}

// The editor's newest text goes to a conflict copy: it holds at least what the refused write carried.
QString NoteSession::keepRefusedText(notes::OutsideChange change)
{
    const QString refusal = change == notes::OutsideChange::Removed
                                ? QStringLiteral("该笔记已被其他程序删除,为免重新创建未保存。")
                                : QStringLiteral("该笔记已被其他程序修改,为免覆盖未保存。");
    const base::Result<QString> copy =
        notes::writeConflictCopy(m_path, m_libraryRoot, m_editor.characterPointer(), m_editor.textLength(), m_form,
                                 QDateTime::currentDateTime());
    if (!copy)
        return refusal + QStringLiteral("编辑器中的内容另存失败: %1。请先用\"复制\"保存编辑器中的内容").arg(copy.error());
    const QString name = copy->mid(copy->lastIndexOf(u'/') + 1);
    return refusal + QStringLiteral("编辑器中的内容已另存为 \"%1\"。请刷新目录树后查看").arg(base::shownFileName(name));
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
