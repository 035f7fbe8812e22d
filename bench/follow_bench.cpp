// The tree following the disk in the 100,000-note library: what one note added by another program costs the
// UI thread (the folder listed again, its rows updated, the view laid out and painted), beside what 刷新
// costs for the same change (the whole library listed again and the model reset); and the memory the
// watches take beside the memory of the tree itself.
#include "bench/data/Baselines.h"
#include "bench/data/BenchData.h"
#include "bench/data/LibraryData.h"
#include "library/LibraryScan.h"
#include "ui/window/LibraryModel.h"
#include "ui/window/LibraryTreeView.h"
#include "ui/window/TreeWatcher.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

struct Window {
    ui::LibraryModel model;
    ui::LibraryTreeView view;
    QString root = bench::benchLibraryRoot();

    Window()
    {
        model.setTree(library::buildLibraryTree(root));
        view.setModel(&model);
        view.resize(400, 800);
        view.show();
        view.expand(model.indexOf(changed()));
        QCoreApplication::processEvents();
    }
    // A folder in the middle of the library, open in the view as a user would have it.
    library::NodeIndex changed() const { return model.tree().topLevel(model.tree().topLevelCount() / 2); }
    QString changedPath() const { return root + model.tree().relativePath(changed()); }
    void settle()
    {
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
};

// Another program adds a note to the changed folder; the bench times how the window takes it in.
template <typename TakeIn>
void timeNoteAdded(benchmark::State &state, Window &window, TakeIn takeIn)
{
    const QString note = window.changedPath() + QStringLiteral("/外来的笔记 added.txt");
    for (auto _ : state) {
        state.PauseTiming();
        QFile(note).open(QIODevice::WriteOnly);
        state.ResumeTiming();
        takeIn();
        window.settle();
        state.PauseTiming();
        QFile::remove(note);
        window.model.followFolder(window.changed(), window.changedPath());
        window.settle();
        state.ResumeTiming();
    }
    state.counters["nodes"] = window.model.tree().size();
}

void BM_FollowNoteAdded(benchmark::State &state)
{
    Window window;
    timeNoteAdded(state, window, [&window] { window.model.followFolder(window.changed(), window.changedPath()); });
}

// The same change shown by 刷新: the library listed again and the model reset.
void BM_FollowNoteAdded_Baseline(benchmark::State &state)
{
    Window window;
    timeNoteAdded(state, window, [&window] {
        window.model.setTree(library::buildLibraryTree(window.root));
        window.view.expand(window.model.indexOf(window.changed()));
    });
}

std::size_t treeBytes(const library::LibraryTree &tree)
{
    std::size_t nameBytes = 0;
    for (library::NodeIndex node = 0; node < tree.size(); ++node)
        nameBytes += std::size_t(tree.name(node).size()) * sizeof(char16_t);
    return tree.overheadBytes() + nameBytes;
}

// Watching every folder of the tree, as the window does once the library is listed; the memory figure is the
// watcher's own (the kernel keeps its watches in its own memory, counted against the user's watch limit).
void BM_WatchWholeTree(benchmark::State &state)
{
    Window window;
    QObject owner;
    std::size_t bytes = 0;
    std::size_t unwatched = 0;
    for (auto _ : state) {
        ui::TreeWatcher watcher(
            window.model, [&window] { return window.root; }, &owner);
        bytes = watcher.memoryBytes();
        unwatched = watcher.unwatchedCount();
    }
    state.counters["watcherBytes"] = double(bytes);
    state.counters["treeBytes"] = double(treeBytes(window.model.tree()));
    state.counters["watcherShareOfTree"] = double(bytes) / double(treeBytes(window.model.tree()));
    state.counters["unwatched"] = double(unwatched);
}

// The whole tree listed, which watching follows.
void BM_WatchWholeTree_Baseline(benchmark::State &state)
{
    const QString root = bench::benchLibraryRoot();
    for (auto _ : state)
        benchmark::DoNotOptimize(library::buildLibraryTree(root).size());
}

// What start-up adds: the watches of the first levels, shown before the first paint.
void BM_WatchTreeTop(benchmark::State &state)
{
    ui::LibraryModel model;
    const QString root = bench::benchLibraryRoot();
    model.setTree(library::buildLibraryTreeTop(root));
    QObject owner;
    for (auto _ : state) {
        ui::TreeWatcher watcher(
            model, [&root] { return root; }, &owner);
        benchmark::DoNotOptimize(watcher.unwatchedCount());
    }
}

// The first levels listed, as start-up lists them.
void BM_WatchTreeTop_Baseline(benchmark::State &state)
{
    const QString root = bench::benchLibraryRoot();
    for (auto _ : state)
        benchmark::DoNotOptimize(library::buildLibraryTreeTop(root).size());
}

BENCHMARK(BM_FollowNoteAdded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_FollowNoteAdded_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WatchWholeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WatchWholeTree_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WatchTreeTop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_WatchTreeTop_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    (void)bench::benchLibraryRoot();
    return bench::runBenchmarks(argc, argv);
}
