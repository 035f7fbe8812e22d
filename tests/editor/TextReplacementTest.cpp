/*
 * Checks how a change between two texts is narrowed to a range, and how it is applied to an
 * editor. A table pins the ranges that differenceBetween returns, including for characters that
 * share some of their bytes. A separate test runs replaceTextAsOneStep on a real editor and looks
 * at the text, the read-only state and the undo history.
 */
#include "support/Printers.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/TextReplacement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace ui {

// Lives in ui, the namespace of its argument, because GoogleTest finds a PrintTo by
// argument-dependent lookup.
void PrintTo(const TextDifference &difference, std::ostream *out)
{
    *out << "[" << difference.start << ", " << difference.oldEnd << ") -> [" << difference.start << ", "
         << difference.newEnd << ")";
}

} // namespace ui

namespace {

using testsupport::PrintTo;
using testsupport::RowName;
using ui::TextDifference;

struct DifferenceCase {
    const char *name;
    std::string_view oldText;
    std::string_view newText;
    // Byte offsets of half-open ranges: "a1b" to "a22b" is {1, 2, 3}, so bytes [1, 2) become [1,
    // 3).
    TextDifference expected;
};

class TextDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(TextDifferenceTest, FindsTheSmallestWholeCharacterChange)
{
    EXPECT_EQ(ui::differenceBetween(GetParam().oldText, GetParam().newText), GetParam().expected);
}

// 中 is E4 B8 AD, 丰 E4 B8 B0, 席 E5 B8 AD: the same first or last bytes, other characters.
INSTANTIATE_TEST_SUITE_P(
    Table, TextDifferenceTest,
    ::testing::Values(
        DifferenceCase{"same", "abc", "abc", {3, 3, 3}}, DifferenceCase{"appended", "abc", "abcd", {3, 3, 4}},
        DifferenceCase{"inserted_at_start", "abc", "xabc", {0, 0, 1}},
        DifferenceCase{"middle_changed", "a1b", "a22b", {1, 2, 3}},
        DifferenceCase{"repeated_letter_added", "aa", "aaa", {2, 2, 3}},
        DifferenceCase{"emptied", "abc", "", {0, 3, 0}}, DifferenceCase{"filled", "", "abc", {0, 0, 3}},
        DifferenceCase{"same_first_bytes", "x\xE4\xB8\xAD", "x\xE4\xB8\xB0", {1, 4, 4}},
        DifferenceCase{"same_last_bytes", "x\xE4\xB8\xAD", "x\xE5\xB8\xAD", {1, 4, 4}},
        DifferenceCase{
            "character_before_same_character", "\xE4\xB8\xAD\xE4\xB8\xAD", "\xE5\xB8\xAD\xE4\xB8\xAD", {0, 3, 3}}),
    RowName());

TEST(TextReplacement, ReplacesOnlyTheChangeAsOneUndoStepAlsoWhileReadOnly)
{
    ui::NoteEditor editor;
    editor.setText(QStringLiteral("keep 中 keep"));
    // Drops the step that setText left, so that any undo step found below comes from the
    // replacement.
    editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor.setReadOnly(true);

    EXPECT_TRUE(ui::replaceTextAsOneStep(editor, "keep 席席 keep"));
    EXPECT_EQ(editor.text(), QStringLiteral("keep 席席 keep"));
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_FALSE(ui::replaceTextAsOneStep(editor, "keep 席席 keep"));

    // Scintilla undoes nothing in a read-only document, so the editor must be writable first.
    editor.setReadOnly(false);
    editor.undo();
    EXPECT_EQ(editor.text(), QStringLiteral("keep 中 keep"));
    EXPECT_FALSE(editor.isUndoAvailable());
}

} // namespace
