#include "library/FullTextSearch.h"
#include "ui/search/FullTextPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SearchThreadTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString root() const { return m_dir.path() + u'/'; }

    void writeNotes(int count, const QByteArray &text)
    {
        for (int i = 0; i < count; ++i) {
            QFile note(root() + QStringLiteral("Folder %1/note %2.txt").arg(i / 50).arg(i));
            QDir().mkpath(QFileInfo(note).path());
            ASSERT_TRUE(note.open(QIODevice::WriteOnly));
            note.write("\xEF\xBB\xBF" + text);
        }
    }
};

TEST_F(SearchThreadTest, ANewerQueryCancelsTheOlderOne)
{
    writeNotes(300, "alpha beta\r\n");
    library::FullTextSearch search;
    std::vector<library::SearchBatch> batches;
    QObject::connect(&search, &library::FullTextSearch::batchReady,
                     [&](const library::SearchBatch &batch) { batches.push_back(batch); });
    search.start(root(), "alpha");
    search.start(root(), "BETA");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batches.empty() && batches.back().counts.complete; }, 20000));

    int rows = 0;
    for (const library::SearchBatch &batch : batches) {
        for (const library::NoteMatches &note : batch.notes) {
            for (const library::LineMatch &line : note.lines) {
                EXPECT_EQ(line.column, 6) << note.relativePath.toStdString(); // beta's rows only
                ++rows;
            }
        }
    }
    EXPECT_EQ(rows, 300);
    EXPECT_EQ(batches.back().counts.matchingNotes, 300);
    EXPECT_FALSE(search.isRunning());
}

TEST_F(SearchThreadTest, ASearchWaitsWhileTheLibraryIsBusy)
{
    writeNotes(3, "target\r\n");
    bool busy = true;
    int busyAsked = 0;
    ui::FullTextPanel panel({[this] { return root(); },
                             [&] {
                                 ++busyAsked;
                                 return busy;
                             }});
    panel.openOrFocus();
    auto *field = panel.findChild<QLineEdit *>("FullTextQuery");
    auto *status = panel.findChild<QLabel *>("FullTextStatus");
    auto *results = panel.findChild<QListView *>("FullTextResults");
    QTest::keyClicks(field, "target");

    // Asked a second time: the first attempt found the library busy and put the search off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return busyAsked >= 2; }, 10000));
    EXPECT_EQ(status->text(), "");
    EXPECT_EQ(results->model()->rowCount(), 0);

    busy = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "共找到 3 处,3 篇笔记"; }, 10000))
        << status->text().toStdString();
    EXPECT_EQ(results->model()->rowCount(), 3);
}

TEST_F(SearchThreadTest, EmptyingTheFieldClearsTheResults)
{
    writeNotes(2, "target\r\n");
    ui::FullTextPanel panel({[this] { return root(); }, [] { return false; }});
    panel.openOrFocus();
    auto *field = panel.findChild<QLineEdit *>("FullTextQuery");
    auto *status = panel.findChild<QLabel *>("FullTextStatus");
    auto *results = panel.findChild<QListView *>("FullTextResults");
    QTest::keyClicks(field, "t");
    ASSERT_TRUE(QTest::qWaitFor([&] { return results->model()->rowCount() == 2; }, 10000));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return results->model()->rowCount() == 0 && status->text().isEmpty(); }));
}

// A word with more rows than the list shows at once: the End key, as often as it takes, reaches the last row
// the search found.
TEST_F(SearchThreadTest, EndInTheListReachesTheLastOfManyRows)
{
    writeNotes(500, "target\r\n");
    ui::FullTextPanel panel({[this] { return root(); }, [] { return false; }});
    panel.openOrFocus();
    auto *field = panel.findChild<QLineEdit *>("FullTextQuery");
    auto *status = panel.findChild<QLabel *>("FullTextStatus");
    auto *results = panel.findChild<QListView *>("FullTextResults");
    QTest::keyClicks(field, "target");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "共找到 500 处,500 篇笔记"; }, 20000))
        << status->text().toStdString();

    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), results);
    const auto lastRowShown = [&] {
        QTest::keyClick(results, Qt::Key_End);
        return results->model()->rowCount() == 500 && results->currentIndex().row() == 499;
    };
    EXPECT_TRUE(QTest::qWaitFor(lastRowShown, 10000)) << results->model()->rowCount();
    EXPECT_TRUE(results->currentIndex().data().toString().startsWith("Folder 9/note 499.txt:1"))
        << results->currentIndex().data().toString().toStdString();
}

} // namespace
