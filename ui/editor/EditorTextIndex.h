#pragma once

class QsciScintillaBase;

namespace ui {

// Converts between Scintilla's byte positions and the UTF-16 offsets that accessibility speaks, through the
// line index Scintilla keeps: a line lookup and a count within one line, never a walk from the start of the
// document, so a screen reader following the caret costs the same at the end of a 100 MB note as at its start.
class EditorTextIndex {
public:
    explicit EditorTextIndex(QsciScintillaBase &editor)
        : m_editor(editor)
    {}

    int offsetOf(long position) const;
    long positionOf(int offset) const;
    int length() const;

private:
    // The index is per document; a document swapped in gets its own on first use.
    void ensureIndex() const;

    QsciScintillaBase &m_editor;
};

} // namespace ui
