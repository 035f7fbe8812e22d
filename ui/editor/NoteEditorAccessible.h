#pragma once

#include "ui/editor/EditorTextIndex.h"

#include <QAccessibleWidget>

namespace ui {

class NoteEditor;

// What a screen reader sees of the note editor: its text, caret and selection, with every offset found through
// the editor's line index. It replaces QScintilla's own accessible object, which converts positions by counting
// characters from the start of the document on every key and every repaint: a second per key at the end of a
// 100 MB note, even with no screen reader running.
class NoteEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NoteEditorAccessible(NoteEditor *editor);

    // Gives every NoteEditor this interface; install once, before the first editor is shown.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    using QAccessibleWidget::text; // the widget's name and description, beside the text interface's range
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    NoteEditor &editor() const;
    long send(unsigned int message, long wParam = 0, long lParam = 0) const;
    // The unit of text around offset that boundaryType names: one character, or the line holding it (words,
    // sentences and paragraphs of a plain note are read line by line).
    void unitAround(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const;

    EditorTextIndex m_index;
};

} // namespace ui
