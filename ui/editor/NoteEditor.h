#pragma once

#include <Qsci/qsciscintilla.h>

#include <QString>
#include <QTimer>

#include <cstddef>
#include <string_view>
#include <vector>

class QAccessibleEvent;

namespace ui {

class PascalLexer;

// Where the editor tells assistive technology about text changes and caret moves: the system's accessibility
// by default. Computing a report costs a line lookup, so nothing is computed while no one listens.
class AccessibilityReports {
public:
    virtual ~AccessibilityReports() = default;
    virtual bool listening() const;
    virtual void report(QAccessibleEvent &event);
};

// `SynMemo1`: the note editor. It keeps the note as one UTF-8 buffer with LF breaks; the session reads and
// writes that buffer directly (no UTF-16 copy, U+0000 kept). Tab moves the focus instead of inserting, as in
// a dialog. A key with Ctrl or Alt runs the editor's command bound to it, or does nothing: it never types
// its character into the note (AltGr still types). Ctrl+= (or Ctrl++), Ctrl+- and Ctrl+0 zoom in, out and
// back; the line numbers' margin grows and shrinks with the zoom. QScintilla's cursorPositionChanged is never
// emitted (it cost a walk over the caret's line on every move).
class NoteEditor : public QsciScintilla {
    Q_OBJECT

public:
    explicit NoteEditor(QWidget *parent = nullptr);
    ~NoteEditor() override;

    // `SynPasSyn1`, owned by the editor.
    PascalLexer &pascalLexer() { return *m_lexer; }

    std::size_t textLength() const;
    // The whole text as one contiguous buffer of textLength() bytes, valid until the next edit. Makes the
    // buffer contiguous first, which moves memory: cheap for small notes, use textRunAt for large ones.
    const char *characterPointer();
    // The text from position on, as far as it lies in one piece in the editor's buffer, at most most bytes
    // (at least one while position < textLength()): read in place, without moving any of the text. Valid
    // until the next edit.
    std::string_view textRunAt(std::size_t position, std::size_t most) const;

    // Shows the Scintilla document `document` (from a loader) in place of the current one, which is freed.
    // The new document starts with an empty undo history, the caret at line 1 column 1 and the view at the
    // top; the read-only state is left to the caller.
    void adoptDocument(void *document);
    // Sends the accessibility reports elsewhere (nullptr: back to the system's).
    void setAccessibilityReports(AccessibilityReports *reports);
    // The text of length bytes from position, read in place.
    QString textAt(long position, long length) const;
    // Empties the text and the undo history, also while read-only.
    void clearText();
    // The selected text as it goes on the clipboard: read from the editor's own bytes (QScintilla's
    // selectedText() turns U+0000 into a space) and ended at the first U+0000, where every program reading
    // the clipboard would end it. Empty when nothing is selected.
    QString selectionForClipboard() const;
    // Tells textInserted() for the last insertion, if not yet told: before reading the text that the changes
    // told so far describe.
    void tellInsertion();
    // The text as it is now is being saved; changedSinceSaved() turns true again with the next change.
    void markSaved();
    bool changedSinceSaved() const;

signals:
    // Another document is shown: a note was opened, or the editor was emptied.
    void documentAdopted();
    void keyReleased();   // every key release while the editor has the focus, after the key acted
    void mouseReleased(); // every mouse button release over the text or the line-number margin
    // The text is about to change from position on (bytes): an insertion there or a deletion starting there.
    void textChangesFrom(std::size_t position);
    // Every change of the text in full, in the order they happen, undo and redo included; not a document
    // swap (adoptDocument) nor the idle gap move, which leaves the text as it was. size bytes are about to be
    // removed from position; or size bytes of text (not ended by a NUL) have been inserted at position.
    // QScintilla hands the inserted text only to reports that cost a count of the characters before it, so
    // an insertion is told once it has happened: when the next change is announced, or tellInsertion().
    void textErasing(std::size_t position, std::size_t size);
    void textInserted(std::size_t position, const char *text, std::size_t size);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyViewSettings();
    void applyDocumentSettings();
    void resetViewToStart();
    void fitScrollWidthToLinesShown();
    void widenScrollWidthToLinesShown();
    long widestLineShown() const;
    long lastLineShown() const;
    void updateLineNumberWidth();
    bool zoomByKey(const QKeyEvent &event);
    void noteModification(int position, int type, int length);
    void scheduleLineNumberWidthUpdate();
    void captureInsertedText();
    void noteUiUpdate(int updated);
    void scheduleGapMove();
    void moveGapTowardsCaret();
    bool caretAllowsGapMove() const;
    long nextGapStop(long caret) const;
    void moveGapTo(long position);

    // A text change seen just before it happens, told to accessibility once it has happened.
    struct TextChange {
        bool inserted;
        int offset;    // UTF-16, as accessibility counts
        long position; // bytes, as Scintilla counts
        long length;
        QString text;
    };

    // An insertion announced and not yet told through textInserted.
    struct Insertion {
        long position = 0;
        long size = 0;
    };

    PascalLexer *m_lexer;
    Insertion m_untoldInsertion;
    AccessibilityReports *m_reports;
    int m_lineNumberDigits = 0;
    bool m_lineNumberWidthUpdatePending = false;
    std::vector<TextChange> m_pendingTextChanges;
    // Where the last edit left the gaps of the text and colour buffers (see NoteEditorGap.cpp).
    long m_editGap = 0;
    QTimer m_gapMover;
};

} // namespace ui
