#include "ui/editor/LineSpan.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdint>

namespace ui {
namespace {

long characterStartAt(QsciScintilla &editor, long position)
{
    const long after = editor.SendScintilla(QsciScintilla::SCI_POSITIONAFTER, position);
    return after > position ? editor.SendScintilla(QsciScintilla::SCI_POSITIONBEFORE, after) : position;
}

long characterEndAt(QsciScintilla &editor, long position)
{
    const long start = characterStartAt(editor, position);
    return start == position ? position : editor.SendScintilla(QsciScintilla::SCI_POSITIONAFTER, start);
}

} // namespace

void selectLineSpan(QsciScintilla &editor, const LineSpan &span)
{
    const long lines = editor.SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    const long line = std::clamp<long>(static_cast<long>(span.line) - 1, 0, lines - 1);
    const long lineStart = editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long lineEnd = editor.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    const long column = static_cast<long>(std::min<std::int64_t>(span.column, lineEnd - lineStart));
    // A span found in an earlier version of the note may end inside a character: typing over such a
    // selection would leave half of it in the note, so both ends take whole characters.
    const long anchor = characterStartAt(editor, lineStart + column);
    const long caret = characterEndAt(editor, std::min(lineStart + column + span.length, lineEnd));
    // SCI_SETSEL scrolls the caret into view; the anchor first, so the whole span shows on a long line.
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, caret, anchor);
    editor.SendScintilla(QsciScintilla::SCI_SETSEL, anchor, caret);
}

} // namespace ui
