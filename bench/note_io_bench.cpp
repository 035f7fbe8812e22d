#include "bench/data/Baselines.h"
#include "bench/data/BenchData.h"
#include "bench/data/NoteData.h"
#include "notes/NoteFile.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

QByteArray nativeNotePath(int megabytes)
{
    return QFile::encodeName(bench::benchNotePath(megabytes));
}

// Reading the note once before timing puts it in the page cache, so the figure and its baseline both copy
// from memory and neither pays for the disk.
QByteArray warmNote(int megabytes)
{
    const QByteArray path = nativeNotePath(megabytes);
    benchmark::DoNotOptimize(bench::fileBytes(QFile::decodeName(path)).size());
    return path;
}

// Page faults: first touches of fresh memory, the cost a big note must not pay twice.
long minorFaults()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One run before timing pays for what only a program's first run pays (the allocator growing its heap,
// the reader's reused buffers), the same for a figure and its baseline; then each run is timed.
template <typename Operation>
void measure(benchmark::State &state, Operation operation)
{
    if (const QString error = operation(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const long faultsBefore = minorFaults();
    for (auto _ : state)
        operation();
    state.counters["faultsPerRun"] = double(minorFaults() - faultsBefore) / double(state.iterations());
}

void BM_ReadNote(benchmark::State &state)
{
    const QString path = QFile::decodeName(warmNote(int(state.range(0))));
    measure(state, [&] {
        notes::NoteText note;
        const QString error = notes::readNote(path, note).errorOr({});
        benchmark::DoNotOptimize(note.text.constData());
        return error;
    });
}

void BM_ReadNote_Baseline(benchmark::State &state)
{
    const QByteArray path = warmNote(int(state.range(0)));
    measure(state, [&] {
        return bench::readIntoFreshBuffer(QFile::decodeName(path)) ? QString() : QStringLiteral("short read");
    });
}

QString outputPath(const char *name, int megabytes)
{
    return QDir(bench::benchDataFolder()).absoluteFilePath(QStringLiteral("%1-%2mb.txt").arg(name).arg(megabytes));
}

void BM_WriteNote(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    notes::NoteText note;
    if (const base::Result<> read = notes::readNote(QFile::decodeName(warmNote(megabytes)), note); !read) {
        state.SkipWithError(qPrintable(read.error()));
        return;
    }
    const QString path = outputPath("written-note", megabytes);
    // As autosave writes: guarded, each write expecting the file the previous one left.
    notes::FileIdentity expected = notes::FileIdentity::of(path);
    measure(state, [&] {
        const notes::GuardedWrite written = notes::writeNoteIfUnchanged(
            path, note.text.constData(), std::size_t(note.text.size()), notes::LineBreak::Dos, expected);
        if (written.written)
            expected = *written.written;
        return written.written.errorOr({});
    });
    QFile::remove(path);
}

void BM_WriteNote_Baseline(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    // The note is already the bytes a Dos write makes.
    const QByteArray onDisk = bench::fileBytes(QFile::decodeName(warmNote(megabytes)));
    const QString path = outputPath("written-baseline", megabytes);
    measure(state, [&] { return bench::replaceDurably(path, onDisk) ? QString() : QStringLiteral("write failed"); });
    QFile::remove(path);
}

struct Size {
    int megabytes;
    int iterations;
};

void registerPair(const char *name, void (*figure)(benchmark::State &), const char *baselineName,
                  void (*baseline)(benchmark::State &), Size size)
{
    for (const auto &[registered, function] : {std::pair{name, figure}, std::pair{baselineName, baseline}}) {
        benchmark::RegisterBenchmark(registered, function)
            ->Arg(size.megabytes)
            ->Iterations(size.iterations)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // glibc raises its mmap threshold after the first free of a big block, so whichever side ran later would
    // read into recycled, already touched memory. A fixed threshold gives every note-sized buffer fresh pages,
    // as a program loading one note after another gets them, on both sides of each ratio.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const Size sizes[] = {{1, 40}, {20, 6}, {100, 3}};
    for (const Size size : sizes)
        registerPair("BM_ReadNote", BM_ReadNote, "BM_ReadNote_Baseline", BM_ReadNote_Baseline, size);
    for (const Size size : sizes)
        registerPair("BM_WriteNote", BM_WriteNote, "BM_WriteNote_Baseline", BM_WriteNote_Baseline, size);
    return bench::runBenchmarks(argc, argv);
}
