#include "bench/data/Baselines.h"
#include "bench/data/LibraryData.h"
#include "library/LibraryScan.h"
#include "library/TreeSearch.h"
#include "ui/window/LibraryModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

const QByteArray &libraryRoot()
{
    static const QByteArray root = QFile::encodeName(bench::benchLibraryRoot());
    return root;
}

const QByteArray &hugeLibraryRoot()
{
    static const QByteArray root = QFile::encodeName(bench::hugeLibraryRoot());
    return root;
}

// What listing the library costs with nothing else done, about `find LIB > /dev/null`: every folder opened,
// every entry read, every sub-folder entered.
std::size_t walk(int at, const char *name)
{
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *listing = ::fdopendir(fd);
    std::size_t entries = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        ++entries;
        if (entry->d_type == DT_DIR)
            entries += walk(fd, entry->d_name);
    }
    ::closedir(listing);
    return entries;
}

// The first run reads the folders from disk; every measured run finds them in the cache.
void warmCache(const QByteArray &root)
{
    benchmark::DoNotOptimize(walk(AT_FDCWD, root.constData()));
}

void warmCache()
{
    static const bool warm = (warmCache(libraryRoot()), true);
    benchmark::DoNotOptimize(warm);
}

void rebuildLibrary(benchmark::State &state, const QByteArray &encodedRoot)
{
    const QString root = QFile::decodeName(encodedRoot);
    library::LibraryTree tree;
    for (auto _ : state) {
        tree = library::buildLibraryTree(root);
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["nodes"] = tree.size();
    state.counters["overheadBytesPerNode"] = double(tree.overheadBytes()) / tree.size();
}

void walkLibrary(benchmark::State &state, const QByteArray &root)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = walk(AT_FDCWD, root.constData());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}

void BM_Rebuild(benchmark::State &state)
{
    warmCache();
    rebuildLibrary(state, libraryRoot());
}

void BM_Rebuild_Baseline(benchmark::State &state)
{
    warmCache();
    walkLibrary(state, libraryRoot());
}

// The "VmRSS" or "VmHWM" (peak) line of /proc/self/status, in KiB.
double residentKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ':'))
            return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

// Lets the peak (VmHWM) start again from the memory in use now.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The 1,000,000-note library, only on request (bench::hugeLibraryWanted).
void BM_RebuildHuge(benchmark::State &state)
{
    warmCache(hugeLibraryRoot());
    rebuildLibrary(state, hugeLibraryRoot());
}

void BM_RebuildHuge_Baseline(benchmark::State &state)
{
    warmCache(hugeLibraryRoot());
    walkLibrary(state, hugeLibraryRoot());
}

// The refresh of the 1,000,000-note library as the window makes it: the model over the whole tree, in a tree
// view, listed again. peakOverSettled: the process's peak memory during a refresh over its memory before it,
// with the tree listed once already.
void BM_RefreshHuge(benchmark::State &state)
{
    warmCache(hugeLibraryRoot());
    const QString root = QFile::decodeName(hugeLibraryRoot());
    ui::LibraryModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(300, 600);
    view.show();
    model.relist(root);
    QCoreApplication::processEvents();
    double peakOverSettled = 0;
    for (auto _ : state) {
        const double settled = residentKiB("VmRSS");
        resetPeakMemory();
        model.relist(root);
        QCoreApplication::processEvents();
        peakOverSettled = std::max(peakOverSettled, residentKiB("VmHWM") / settled);
    }
    state.counters["nodes"] = model.tree().size();
    state.counters["peakOverSettled"] = peakOverSettled;
    state.counters["settled_MiB"] = residentKiB("VmRSS") / 1024;
}

void BM_RefreshHuge_Baseline(benchmark::State &state)
{
    BM_RebuildHuge_Baseline(state);
}

void BM_Search(benchmark::State &state)
{
    warmCache();
    const library::LibraryTree tree = library::buildLibraryTree(QFile::decodeName(libraryRoot()));
    for (auto _ : state)
        benchmark::DoNotOptimize(library::findFirstNode(tree, u"没有这个名字 (none)"));
    state.counters["nodes"] = tree.size();
}

// Folders d0 ... d29 holding ten notes each and, with links, two links each to the next folder: followed
// blindly, 2^30 folders. Built once per process in a temporary folder.
QString linkWebLibrary(bool withLinks)
{
    static QTemporaryDir dir;
    const QString root = dir.path() + QLatin1String(withLinks ? "/web/" : "/plain/");
    if (QDir(root).exists())
        return root;
    for (int i = 0; i < 30; ++i) {
        const QString folder = root + QStringLiteral("d%1/").arg(i);
        QDir().mkpath(folder);
        for (int n = 0; n < 10; ++n)
            QFile(folder + QStringLiteral("note %1.txt").arg(n)).open(QIODevice::WriteOnly);
        if (withLinks && i + 1 < 30) {
            const QByteArray next = "../d" + QByteArray::number(i + 1);
            ::symlink(next.constData(), QFile::encodeName(folder + "a").constData());
            ::symlink(next.constData(), QFile::encodeName(folder + "b").constData());
        }
    }
    return root;
}

void rebuild(benchmark::State &state, const QString &root)
{
    library::LibraryTree tree;
    for (auto _ : state) {
        tree = library::buildLibraryTree(root);
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["nodes"] = tree.size();
}

void BM_RebuildLinkWeb(benchmark::State &state)
{
    rebuild(state, linkWebLibrary(true));
}

// The same folders and notes without the links.
void BM_RebuildLinkWeb_Baseline(benchmark::State &state)
{
    rebuild(state, linkWebLibrary(false));
}

// A library of one note and the link sys -> /sys: every folder of /sys is reached through many links.
void BM_RebuildSysLink(benchmark::State &state)
{
    static QTemporaryDir dir;
    static const bool made = QFile(dir.path() + "/a.txt").open(QIODevice::WriteOnly)
                             && ::symlink("/sys", QFile::encodeName(dir.path() + "/sys").constData()) == 0;
    benchmark::DoNotOptimize(made);
    rebuild(state, dir.path() + u'/');
}

// Listing /sys once, links not followed, about `find /sys > /dev/null`.
void BM_RebuildSysLink_Baseline(benchmark::State &state)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = walk(AT_FDCWD, "/sys");
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = double(entries);
}

BENCHMARK(BM_RebuildLinkWeb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RebuildLinkWeb_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RebuildSysLink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RebuildSysLink_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Rebuild_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the refresh benchmark shows a tree view
    if (bench::hugeLibraryWanted()) {
        using Function = void (*)(benchmark::State &);
        const std::pair<const char *, Function> huge[] = {{"BM_RebuildHuge", BM_RebuildHuge},
                                                          {"BM_RebuildHuge_Baseline", BM_RebuildHuge_Baseline},
                                                          {"BM_RefreshHuge", BM_RefreshHuge},
                                                          {"BM_RefreshHuge_Baseline", BM_RefreshHuge_Baseline}};
        for (const auto &[name, function] : huge)
            benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    }
    return bench::runBenchmarks(argc, argv);
}
