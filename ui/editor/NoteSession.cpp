#include "ui/editor/NoteSession.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteEditorLoader.h"

namespace ui {

NoteSession::NoteSession(NoteEditor &editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
{
    connect(&m_writer, &notes::AutosaveWriter::finished, this, &NoteSession::finishBackgroundWrite, Qt::QueuedConnection);
    connect(&m_editor, &QsciScintilla::modificationAttempted, this, &NoteSession::editRefused);
    m_editor.setReadOnly(true);
}

// The editor may already be gone here, so no further write is started.
NoteSession::~NoteSession() = default;

void NoteSession::setCurrentPath(const QString &path)
{
    waitForWrites();
    m_path = path;
    releaseNote();
}

bool NoteSession::loadCurrentNote()
{
    waitForWrites();
    releaseNote();
    m_writer.releaseBuffer();
    // Taken before the read: a change made while we read shows up as a difference at the next write.
    const notes::FileIdentity identity = notes::FileIdentity::of(m_path);
    NoteEditorLoader loader(m_editor);
    const notes::ReadResult read = notes::readNote(m_path, loader);
    if (!read.ok || !loader.commit()) {
        m_editor.clearText();
        return false;
    }
    m_form = read.form;
    m_identity = identity;
    holdNote();
    return true;
}

void NoteSession::forgetNote()
{
    waitForWrites();
    m_path.clear();
    releaseNote();
    m_writer.releaseBuffer();
}

void NoteSession::clearEditor()
{
    waitForWrites();
    releaseNote();
    m_editor.clearText();
    m_writer.releaseBuffer();
}

void NoteSession::autosave()
{
    if (!m_holdsNote) {
        m_dirty = false;
        return;
    }
    if (m_writer.isBusy()) {
        m_dirty = true;
        return;
    }
    m_dirty = false;
    if (const QString refusal = diskChangeRefusal(); !refusal.isEmpty()) {
        releaseNote();
        emit writeFailed(refusal);
        return;
    }
    m_editor.markSaved();
    const std::size_t size = m_editor.textLength();
    if (size < kBackgroundWriteBytes)
        writeInForeground(size);
    else
        writeInBackground(size);
}

void NoteSession::waitForWrites()
{
    while (m_writer.isBusy()) {
        applyOutcome(m_writer.wait());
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

QString NoteSession::diskChangeRefusal() const
{
    const notes::FileIdentity now = notes::FileIdentity::of(m_path);
    if (now == m_identity)
        return QString();
    if (!now.exists)
        return QStringLiteral("该笔记已被其他程序删除,为免重新创建未保存。请刷新目录树后重新点击笔记");
    return QStringLiteral("该笔记已被其他程序修改,为免覆盖未保存。请在目录树中重新点击该笔记以加载最新内容");
}

void NoteSession::writeInForeground(std::size_t size)
{
    notes::AutosaveWriter::Outcome outcome;
    outcome.result = notes::writeNote(m_path, m_editor.characterPointer(), size, m_form);
    if (outcome.result.ok)
        outcome.identity = notes::FileIdentity::of(m_path);
    applyOutcome(outcome);
}

void NoteSession::writeInBackground(std::size_t size)
{
    m_editor.copyText(m_writer.prepareBuffer(size));
    m_writer.start(m_path, size, m_form);
}

void NoteSession::finishBackgroundWrite()
{
    const std::optional<notes::AutosaveWriter::Outcome> outcome = m_writer.takeIfFinished();
    if (!outcome)
        return; // already taken by waitForWrites
    applyOutcome(*outcome);
    if (m_dirty)
        autosave();
}

void NoteSession::applyOutcome(const notes::AutosaveWriter::Outcome &outcome)
{
    if (outcome.result.ok)
        m_identity = outcome.identity;
    else
        emit writeFailed(outcome.result.error);
}

} // namespace ui
