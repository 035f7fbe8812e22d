#include "ui/editor/LineSpan.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace ui {

void selectLineSpan(QsciScintilla &editor, const LineSpan &span)
{
    const long lines = editor.SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    const long line = std::clamp<long>(static_cast<long>(span.line) - 1, 0, lines - 1);
    const long lineStart = editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long lineEnd = editor.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    const long anchor = std::min(lineStart + static_cast<long>(span.column), lineEnd);
    const long caret = std::min(anchor + span.length, lineEnd);
    // SCI_SETSEL scrolls the caret into view; the anchor first, so the whole span shows on a long line.
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, caret, anchor);
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, anchor, caret);
}

} // namespace ui
