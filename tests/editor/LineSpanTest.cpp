#include "ui/editor/LineSpan.h"

#include "support/Printers.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

using testsupport::PrintTo;

// A result found in an earlier version of the note still leads somewhere sensible: the span is cut to the
// line it names, or the last line, never spilling into the next one.
struct SpanRow {
    const char *name;
    ui::LineSpan span;
    long anchor; // byte positions in Text
    long caret;
};

const char Text[] = "alpha beta\n中文 gamma\nlast";

class SelectLineSpan : public ::testing::TestWithParam<SpanRow> {};

TEST_P(SelectLineSpan, SelectsTheSpanCutToTheText)
{
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.setText(QString::fromUtf8(Text));

    ui::selectLineSpan(editor, GetParam().span);

    EXPECT_EQ(editor.SendScintilla(QsciScintilla::SCI_GETANCHOR), GetParam().anchor);
    EXPECT_EQ(editor.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), GetParam().caret);
}

const SpanRow spanRows[] = {
    {"on_the_first_line", {1, 6, 4}, 6, 10},
    {"after_multibyte_characters", {2, 7, 5}, 18, 23},
    {"length_past_the_line_end", {1, 6, 40}, 6, 10},
    {"column_past_the_line_end", {1, 30, 2}, 10, 10},
    {"line_past_the_last_line", {9, 0, 4}, 24, 28},
    {"line_zero", {0, 0, 5}, 0, 5},
    // Bytes inside 中 and 文 (the note changed since it was searched): the ends take whole characters, so
    // typing over the selection cannot leave half a character in the note.
    {"ends_inside_characters", {2, 1, 3}, 11, 17},
    {"column_of_absurd_size", {1, 1L << 40, 2}, 10, 10},
};

INSTANTIATE_TEST_SUITE_P(Table, SelectLineSpan, ::testing::ValuesIn(spanRows), testsupport::RowName());

} // namespace
