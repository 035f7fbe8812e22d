#include "ui/editor/NoteEditorAccessible.h"

#include "ui/editor/NoteEditor.h"

#include <algorithm>

namespace ui {

using Sci = QsciScintillaBase;

namespace {

QAccessibleInterface *noteEditorFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(NoteEditor::staticMetaObject.className()) && object && object->isWidgetType())
        return new NoteEditorAccessible(static_cast<NoteEditor *>(object));
    return nullptr;
}

} // namespace

NoteEditorAccessible::NoteEditorAccessible(NoteEditor *editor)
    : QAccessibleWidget(editor, QAccessible::EditableText)
    , m_index(*editor)
{}

void NoteEditorAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(noteEditorFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

NoteEditor &NoteEditorAccessible::editor() const
{
    return *static_cast<NoteEditor *>(widget());
}

long NoteEditorAccessible::send(unsigned int message, long wParam, long lParam) const
{
    return editor().SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

void *NoteEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void NoteEditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = m_index.offsetOf(send(Sci::SCI_GETSELECTIONSTART));
    *endOffset = m_index.offsetOf(send(Sci::SCI_GETSELECTIONEND));
}

int NoteEditorAccessible::selectionCount() const
{
    return send(Sci::SCI_GETSELECTIONSTART) != send(Sci::SCI_GETSELECTIONEND) ? 1 : 0;
}

void NoteEditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void NoteEditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        send(Sci::SCI_SETEMPTYSELECTION, send(Sci::SCI_GETCURRENTPOS));
}

void NoteEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        send(Sci::SCI_SETSEL, m_index.positionOf(startOffset), m_index.positionOf(endOffset));
}

int NoteEditorAccessible::cursorPosition() const
{
    return m_index.offsetOf(send(Sci::SCI_GETCURRENTPOS));
}

void NoteEditorAccessible::setCursorPosition(int position)
{
    send(Sci::SCI_GOTOPOS, m_index.positionOf(position));
}

QString NoteEditorAccessible::text(int startOffset, int endOffset) const
{
    const long start = m_index.positionOf(startOffset);
    const long end = m_index.positionOf(endOffset);
    return end > start ? editor().textAt(start, end - start) : QString();
}

void NoteEditorAccessible::unitAround(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                      int *endOffset) const
{
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = count;
        return;
    }
    const long position = m_index.positionOf(offset);
    if (boundaryType == QAccessible::CharBoundary) {
        *startOffset = offset;
        *endOffset = m_index.offsetOf(send(Sci::SCI_POSITIONAFTER, position));
        return;
    }
    const long line = send(Sci::SCI_LINEFROMPOSITION, position);
    *startOffset = m_index.offsetOf(send(Sci::SCI_POSITIONFROMLINE, line));
    const long nextLine = send(Sci::SCI_POSITIONFROMLINE, line + 1);
    *endOffset = nextLine < 0 ? count : m_index.offsetOf(nextLine);
}

QString NoteEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                           int *endOffset) const
{
    unitAround(offset, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString NoteEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                               int *endOffset) const
{
    int unitStart = 0;
    int unitEnd = 0;
    unitAround(offset, boundaryType, &unitStart, &unitEnd);
    if (unitStart == 0 || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    unitAround(unitStart - 1, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

QString NoteEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                              int *endOffset) const
{
    int unitStart = 0;
    int unitEnd = 0;
    unitAround(offset, boundaryType, &unitStart, &unitEnd);
    const int count = characterCount();
    if (unitEnd >= count || boundaryType == QAccessible::NoBoundary) {
        *startOffset = *endOffset = count;
        return QString();
    }
    unitAround(unitEnd, boundaryType, startOffset, endOffset);
    return text(*startOffset, *endOffset);
}

int NoteEditorAccessible::characterCount() const
{
    return m_index.length();
}

QRect NoteEditorAccessible::characterRect(int offset) const
{
    const long position = m_index.positionOf(offset);
    const int x = int(send(Sci::SCI_POINTXFROMPOSITION, 0, position));
    const int y = int(send(Sci::SCI_POINTYFROMPOSITION, 0, position));
    const int nextX = int(send(Sci::SCI_POINTXFROMPOSITION, 0, send(Sci::SCI_POSITIONAFTER, position)));
    const int height = int(send(Sci::SCI_TEXTHEIGHT, send(Sci::SCI_LINEFROMPOSITION, position)));
    const QPoint topLeft = editor().viewport()->mapToGlobal(QPoint(x, y));
    return QRect(topLeft, QSize(std::max(nextX - x, 1), height));
}

int NoteEditorAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = editor().viewport()->mapFromGlobal(point);
    const long position = send(Sci::SCI_POSITIONFROMPOINTCLOSE, local.x(), local.y());
    return position < 0 ? -1 : m_index.offsetOf(position);
}

void NoteEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    send(Sci::SCI_SCROLLRANGE, m_index.positionOf(endIndex), m_index.positionOf(startIndex));
}

QString NoteEditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

} // namespace ui
