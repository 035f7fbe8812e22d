#pragma once

#include <cstddef>
#include <string_view>

namespace ui {

class NoteEditor;

// Where two texts differ: bytes [start, oldEnd) of the old text became bytes [start, newEnd) of the new one;
// what lies before start and after the ends is the same in both. Never splits a UTF-8 character.
struct TextDifference {
    std::size_t start = 0;
    std::size_t oldEnd = 0;
    std::size_t newEnd = 0;

    bool none() const { return start == oldEnd && start == newEnd; }
    bool operator==(const TextDifference &) const = default;
};

TextDifference differenceBetween(std::string_view oldText, std::string_view newText);

// Makes the editor's text newText (UTF-8, LF breaks) as one step of its undo history, also while it is
// read-only. Only the part that differs is replaced, so the caret, the selection and the lines in view stay
// with the text around them; a caret inside the replaced part keeps its line and column as far as the new
// text has them. False, and nothing done, when the texts are the same.
bool replaceTextAsOneStep(NoteEditor &editor, std::string_view newText);

} // namespace ui
