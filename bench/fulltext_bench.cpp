#include "bench/data/Baselines.h"
#include "bench/data/LargeNotesData.h"
#include "bench/data/LibraryData.h"
#include "library/FullTextSearch.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern char **environ;

namespace {

// In one note of the generated library (its numbers are random, the generator fixed).
const QString RareWord = QStringLiteral("Idea00047");
// In the first notes in the tree's order: how soon the first rows can show.
const QString CommonWord = QStringLiteral("-0");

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

// The baseline, a whole process: grep -rF --include='*.txt' WORD LIB, its output thrown away.
int runGrep(const QString &root, const QString &word)
{
    const QByteArray pattern = word.toUtf8();
    const QByteArray folder = QFile::encodeName(root);
    char grep[] = "grep", recursive[] = "-rF", include[] = "--include=*.txt";
    char *argv[] = {grep, recursive, include, const_cast<char *>(pattern.constData()),
                    const_cast<char *>(folder.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = -1;
    if (posix_spawnp(&child, "grep", &actions, nullptr, argv, environ) == 0)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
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
    state.counters["grepExit"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

} // namespace

// Arg 0: the benchmark library; 1: its copy with notes ten times larger. Each figure runs right beside its
// baseline, as the machine's load changes by the minute.
BENCHMARK(BM_FullTextSearch)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextSearch_Baseline)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextSearch)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextSearch_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FullTextFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
