#include "ui/editor/EditorTextIndex.h"

#include <Qsci/qsciscintillabase.h>

namespace ui {

using Sci = QsciScintillaBase;

namespace {

long send(const QsciScintillaBase &editor, unsigned int message, long wParam = 0, long lParam = 0)
{
    return editor.SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

} // namespace

void EditorTextIndex::ensureIndex() const
{
    if (!(send(m_editor, Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16))
        send(m_editor, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

int EditorTextIndex::offsetOf(long position) const
{
    ensureIndex();
    const long line = send(m_editor, Sci::SCI_LINEFROMPOSITION, position);
    const long lineStart = send(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    const long lineOffset = send(m_editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    return int(lineOffset + send(m_editor, Sci::SCI_COUNTCODEUNITS, lineStart, position));
}

long EditorTextIndex::positionOf(int offset) const
{
    ensureIndex();
    const long documentLength = send(m_editor, Sci::SCI_GETLENGTH);
    if (offset <= 0)
        return 0;
    const long line = send(m_editor, Sci::SCI_LINEFROMINDEXPOSITION, offset, Sci::SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = send(m_editor, Sci::SCI_POSITIONFROMLINE, line);
    const long lineOffset = send(m_editor, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16);
    if (offset == lineOffset)
        return lineStart;
    const long position = send(m_editor, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, offset - lineOffset);
    // Scintilla answers 0 for an offset past the end.
    return position > 0 ? position : documentLength;
}

int EditorTextIndex::length() const
{
    return offsetOf(send(m_editor, Sci::SCI_GETLENGTH));
}

} // namespace ui
