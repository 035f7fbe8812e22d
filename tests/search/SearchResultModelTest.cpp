/*
 * Checks how the result list hands out its rows in runs of RowsPerFetch. Appended matches show at
 * once until the first run is full; the rest wait until the view calls fetchMore. Clearing drops
 * both the shown and the waiting rows. A model tester watches each step and aborts on an
 * inconsistent change.
 */
#include "ui/search/SearchResultModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace {

using ui::SearchResultModel;

// notes notes "n<i>.txt" of one matching line each, from first on.
std::vector<library::NoteMatches> notesFrom(int first, int notes)
{
    std::vector<library::NoteMatches> batch;
    for (int i = first; i < first + notes; ++i) {
        library::LineMatch line;
        line.line = 1;
        line.excerpt = QStringLiteral("target %1").arg(i);
        line.excerptMatchLength = 6;
        batch.push_back({QStringLiteral("n%1.txt").arg(i), {line}});
    }
    return batch;
}

QString locationAt(const SearchResultModel &model, int row)
{
    return model.index(row).data(SearchResultModel::LocationRole).toString();
}

TEST(SearchResultModel, ShowsTheFirstRunAtOnceAndTheRestAsTheListAsks)
{
    SearchResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int run = SearchResultModel::RowsPerFetch;
    model.append(notesFrom(0, run / 2));
    EXPECT_EQ(model.rowCount(), run / 2);
    EXPECT_FALSE(model.canFetchMore({}));
    // Two and a half runs are now held, but this append may only fill the half-empty first run.
    model.append(notesFrom(run / 2, 2 * run));
    EXPECT_EQ(model.rowCount(), run);
    ASSERT_TRUE(model.canFetchMore({}));

    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * run);
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * run + run / 2);
    EXPECT_FALSE(model.canFetchMore({}));
    // With nothing waiting, another fetch must change nothing.
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * run + run / 2);

    EXPECT_EQ(locationAt(model, 0), "n0.txt:1");
    EXPECT_EQ(locationAt(model, run), QStringLiteral("n%1.txt:1").arg(run));
    // The last row has index 2.5 runs minus one, and its note carries the same number because
    // numbering began at 0.
    EXPECT_EQ(model.matchAt(2 * run + run / 2 - 1).relativePath, QStringLiteral("n%1.txt").arg(2 * run + run / 2 - 1));
}

TEST(SearchResultModel, ClearingDropsTheRowsNotYetShown)
{
    SearchResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.append(notesFrom(0, 3 * SearchResultModel::RowsPerFetch));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));
    // Numbering starts at 7, so a row kept from before the clearing would show as another name in
    // row 0.
    model.append(notesFrom(7, 2));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(locationAt(model, 0), "n7.txt:1");
    EXPECT_FALSE(model.canFetchMore({}));
}

} // namespace
