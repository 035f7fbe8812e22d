#include "ui/editor/TextReplacement.h"

#include "ui/editor/NoteEditor.h"

#include <algorithm>

namespace ui {
namespace {

using Sci = QsciScintillaBase;

bool continuesCharacter(std::string_view text, std::size_t position)
{
    return position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80;
}

} // namespace

TextDifference differenceBetween(std::string_view oldText, std::string_view newText)
{
    const std::size_t shorter = std::min(oldText.size(), newText.size());
    std::size_t start = static_cast<std::size_t>(
        std::mismatch(oldText.begin(), oldText.begin() + shorter, newText.begin()).first - oldText.begin());
    // A character that begins in the common part but ends after it is part of the change.
    while (start > 0 && (continuesCharacter(oldText, start) || continuesCharacter(newText, start)))
        --start;
    const std::size_t most = shorter - start;
    std::size_t same = static_cast<std::size_t>(
        std::mismatch(oldText.rbegin(), oldText.rbegin() + std::ptrdiff_t(most), newText.rbegin()).first
        - oldText.rbegin());
    while (
        same > 0
        && (continuesCharacter(oldText, oldText.size() - same) || continuesCharacter(newText, newText.size() - same)))
        --same;
    return {start, oldText.size() - same, newText.size() - same};
}

bool replaceTextAsOneStep(NoteEditor &editor, std::string_view newText)
{
    const TextDifference change =
        differenceBetween(std::string_view(editor.characterPointer(), editor.textLength()), newText);
    if (change.none())
        return false;
    const auto caret = static_cast<std::size_t>(editor.SendScintilla(Sci::SCI_GETCURRENTPOS));
    const bool caretInside = caret > change.start && caret < change.oldEnd;
    const long line = editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long column = editor.SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(caret));
    // Scintilla keeps the lines in view when a change lies wholly above them or below their start; one that
    // runs from above into them would drag the view to where it began.
    const long topLine = editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const auto topStart =
        static_cast<std::size_t>(editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(topLine)));
    const bool viewInside = change.start < topStart && change.oldEnd > topStart;

    const bool readOnly = editor.isReadOnly();
    editor.setReadOnly(false); // a read-only Scintilla ignores the program's own changes too
    editor.SendScintilla(Sci::SCI_BEGINUNDOACTION);
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(change.start),
                         static_cast<long>(change.oldEnd));
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(change.newEnd - change.start),
                         newText.data() + change.start);
    editor.SendScintilla(Sci::SCI_ENDUNDOACTION);
    editor.setReadOnly(readOnly);

    if (viewInside)
        editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(topLine));
    if (caretInside)
        editor.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                             static_cast<unsigned long>(
                                 editor.SendScintilla(Sci::SCI_FINDCOLUMN, static_cast<unsigned long>(line), column)));
    return true;
}

} // namespace ui
