#pragma once

#include <cstdint>

class QsciScintilla;

namespace ui {

// A run of bytes on one line of the editor's UTF-8 text, as a full-text result names its match.
struct LineSpan {
    std::int64_t line = 0;   // from 1
    std::int64_t column = 0; // bytes from the line's start
    int length = 0;          // bytes
};

// Puts the caret on the span and selects it, scrolled into view. A line or column past the editor's text (the
// note changed since it was searched) is cut to what is there.
void selectLineSpan(QsciScintilla &editor, const LineSpan &span);

} // namespace ui
