#include "ui/search/SearchResultDelegate.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

namespace {

using testsupport::PrintTo;

const QString DeepPath = QStringLiteral("Work/2024/客户/华东区/季度总结/会议记录/第三季度/十月/plan.txt:12");
const QString Ellipsis = QStringLiteral("…");

struct RowCase {
    const char *name;
    int widthInChars; // the row's width, in widths of "x"
    QString location;
    QString excerpt;
    qsizetype matchStart;
    qsizetype matchLength;
    bool locationWhole;
    bool beforeWhole;
};

class ResultRowFit : public ::testing::TestWithParam<RowCase> {};

// Whatever the row's width, the match is shown whole and in the row; what is cut is cut with an ellipsis,
// the location in its middle (its first folder and its note's name and line stay) and the line before the
// match at its left (the text right before the match stays).
TEST_P(ResultRowFit, TheMatchAlwaysShows)
{
    const RowCase &row = GetParam();
    const QFontMetrics metrics(QApplication::font());
    const int width = row.widthInChars * metrics.horizontalAdvance(u'x');
    const ui::ResultRowTexts texts =
        ui::fitResultRow(metrics, width, row.location, row.excerpt, row.matchStart, row.matchLength);

    EXPECT_EQ(texts.match, row.excerpt.mid(row.matchStart, row.matchLength));
    EXPECT_LE(metrics.horizontalAdvance(texts.location) + ui::ResultLocationGap
                  + metrics.horizontalAdvance(texts.before) + metrics.horizontalAdvance(texts.match),
              width);
    EXPECT_EQ(texts.after, row.excerpt.mid(row.matchStart + row.matchLength));
    if (row.locationWhole) {
        EXPECT_EQ(texts.location, row.location);
    } else {
        EXPECT_TRUE(texts.location.contains(Ellipsis)) << texts.location.toStdString();
        EXPECT_TRUE(texts.location.startsWith(row.location.first(2))) << texts.location.toStdString();
        EXPECT_TRUE(texts.location.endsWith(row.location.last(2))) << texts.location.toStdString();
    }
    const QString before = row.excerpt.left(row.matchStart);
    if (row.beforeWhole) {
        EXPECT_EQ(texts.before, before);
    } else {
        EXPECT_TRUE(texts.before.startsWith(Ellipsis)) << texts.before.toStdString();
        EXPECT_TRUE(texts.before.endsWith(before.last(1))) << texts.before.toStdString();
    }
}

const RowCase rowCases[] = {
    {"short_path_in_a_wide_row", 120, QStringLiteral("a.txt:1"), QStringLiteral("one target here"), 4, 6, true, true},
    {"deep_path_in_a_narrow_row", 40, DeepPath, QStringLiteral("the target"), 4, 6, false, true},
    {"long_line_before_the_match", 60, QStringLiteral("a.txt:3"),
     QStringLiteral("a very long sentence runs on and on before we reach the target"), 56, 6, true, false},
    {"deep_path_and_long_line", 50, DeepPath,
     QStringLiteral("a very long sentence runs on and on before we reach the target"), 56, 6, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ResultRowFit, ::testing::ValuesIn(rowCases), testsupport::RowName());

} // namespace
