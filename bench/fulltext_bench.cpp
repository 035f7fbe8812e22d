#include "bench/data/Baselines.h"
#include "bench/data/LargeNotesData.h"
#include "bench/data/LibraryData.h"
#include "library/FullTextSearch.h"
#include "ui/search/FullTextPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <fstream>
#include <string>

namespace {

// In one note of the generated library (its numbers are random, the generator fixed).
const QString RareWord = QStringLiteral("Idea00047");
// In the first notes in the tree's order: how soon the first rows can show.
const QString CommonWord = QStringLiteral("-0");
// In one note of every eight: more matching lines than the panel keeps.
const QString EveryEighthNote = QStringLiteral("plan");

QString libraryRoot(std::int64_t which)
{
    return which == 0 ? bench::benchLibraryRoot() : bench::benchLargeNotesLibraryRoot();
}

// The figure "kB" of a line of /proc/self/status.
double statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size()));
    return 0;
}

// Makes the peak resident size start again from the current size.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

library::SearchCounts searchOnce(const QString &root, const QString &query, double *firstBatchMs = nullptr)
{
    const std::atomic<bool> cancelled{false};
    const library::LiteralQuery literal(query);
    library::SearchCounts counts;
    QElapsedTimer clock;
    clock.start();
    library::searchLibrary(root, literal, cancelled, [&](library::SearchBatch &&batch) {
        if (firstBatchMs && *firstBatchMs < 0 && !batch.notes.empty())
            *firstBatchMs = double(clock.nsecsElapsed()) / 1e6;
        counts = batch.counts;
    });
    return counts;
}

// The first baseline, a whole process: grep -rF --include='*.txt' WORD LIB, its output thrown away.
int runGrep(const QString &root, const QString &word)
{
    return bench::runQuietly({"grep", "-rF", "--include=*.txt", word.toUtf8(), QFile::encodeName(root)});
}

// The fastest common tool: ripgrep counting the matching lines of each file, on all the processors it likes.
int runRipgrep(const QString &root, const QString &word)
{
    return bench::runQuietly({"rg", "-F", "-c", "--", word.toUtf8(), QFile::encodeName(root)});
}

int exitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_FullTextSearch(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    runGrep(root, RareWord); // warm cache for both sides
    searchOnce(root, RareWord);
    library::SearchCounts counts;
    double peakGrowthKiB = 0;
    for (auto _ : state) {
        const double before = statusKiB("VmRSS:");
        resetPeakMemory();
        counts = searchOnce(root, RareWord);
        peakGrowthKiB = std::max(peakGrowthKiB, statusKiB("VmHWM:") - before);
    }
    state.counters["notes"] = double(counts.notesSearched);
    state.counters["matches"] = double(counts.matchingLines);
    state.counters["peakGrowthMiB"] = peakGrowthKiB / 1024;
}

void BM_FullTextSearch_Baseline(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    runGrep(root, RareWord);
    int status = 0;
    for (auto _ : state)
        status = runGrep(root, RareWord);
    state.counters["grepExit"] = exitCode(status);
}

// The same search, beside ripgrep.
void BM_FullTextVsRipgrep(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    runRipgrep(root, RareWord);
    library::SearchCounts counts;
    for (auto _ : state)
        counts = searchOnce(root, RareWord);
    state.counters["matches"] = double(counts.matchingLines);
}

void BM_FullTextVsRipgrep_Baseline(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    runRipgrep(root, RareWord);
    int status = 0;
    for (auto _ : state)
        status = runRipgrep(root, RareWord);
    state.counters["rgExit"] = exitCode(status);
}

// Runs search once per iteration from a dropped page cache, timing only the search.
template <typename Search>
void timeCold(benchmark::State &state, const Search &search)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool dropped = bench::dropPageCache();
        state.ResumeTiming();
        if (!dropped) {
            state.SkipWithError("the page cache cannot be dropped here (needs root): no cold figure");
            return;
        }
        search();
    }
}

// Not one note in the page cache: what the first search after a start or a big copy costs.
void BM_FullTextCold(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    library::SearchCounts counts;
    timeCold(state, [&] { counts = searchOnce(root, RareWord); });
    state.counters["matches"] = double(counts.matchingLines);
}

void BM_FullTextCold_Baseline(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    int status = 0;
    timeCold(state, [&] { status = runRipgrep(root, RareWord); });
    state.counters["rgExit"] = exitCode(status);
}

// Not a ratio: how long the first rows take to be handed over, for a word the first notes hold.
void BM_FullTextFirstRows(benchmark::State &state)
{
    const QString root = libraryRoot(state.range(0));
    double worstMs = 0;
    for (auto _ : state) {
        double firstMs = -1;
        searchOnce(root, CommonWord, &firstMs);
        worstMs = std::max(worstMs, firstMs);
    }
    state.counters["firstRowsMs"] = worstMs;
}

const QString &panelWord(std::int64_t which)
{
    return which == 0 ? RareWord : EveryEighthNote;
}

// The panel as a user drives it: the word typed and Enter pressed (which starts the search at once), until
// the status line says the search has ended and its rows are in the list. Arg 0: a rare word; 1: a word with
// more rows than the list keeps. The longest the UI thread went without turning its event loop goes with it.
void BM_FullTextPanel(benchmark::State &state)
{
    const QString root = bench::benchLibraryRoot();
    const QString &word = panelWord(state.range(0));
    runGrep(root, word);
    double longestStallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui::FullTextPanel panel({[&root] { return root; }, [] { return false; }});
        panel.openOrFocus();
        auto *field = panel.findChild<QLineEdit *>(QStringLiteral("FullTextQuery"));
        auto *status = panel.findChild<QLabel *>(QStringLiteral("FullTextStatus"));
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, word);
        QApplication::sendEvent(field, &typed);
        QApplication::processEvents();
        state.ResumeTiming();

        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer turns; // measures each turn of the event loop
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, double(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
        });
        turns.start(0);
        while (status->text().isEmpty() || status->text().contains(QStringLiteral("正在查询")))
            QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::processEvents(); // the rows of the last batch painted
    }
    state.counters["longestStallMs"] = longestStallMs;
}

void BM_FullTextPanel_Baseline(benchmark::State &state)
{
    const QString root = bench::benchLibraryRoot();
    const QString &word = panelWord(state.range(0));
    runGrep(root, word);
    for (auto _ : state)
        runGrep(root, word);
}

} // namespace

// Arg 0: the benchmark library; 1: its copy with notes ten times larger. Each figure runs right beside its
// baseline, as the machine's load changes by the minute.
BENCHMARK(BM_FullTextSearch)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextSearch_Baseline)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextVsRipgrep)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextVsRipgrep_Baseline)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextPanel_Baseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextSearch)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextSearch_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextVsRipgrep)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextVsRipgrep_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Last: the warm figures of the same run would otherwise follow a dropped cache.
BENCHMARK(BM_FullTextCold)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextCold_Baseline)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
