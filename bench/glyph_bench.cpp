// The first open of a Chinese note after start-up, with and without the glyph warm-up having run first,
// beside the fifth open and beside reading the file, each start-up a process of its own; and what a key
// costs while the warm-up runs, beside the same keys with no warm-up (the warm-up holds back while keys come,
// so mostly the first key of a burst pays, at most one slice).
#include "bench/data/Baselines.h"
#include "bench/data/ChineseTextData.h"
#include "bench/data/NoteData.h"
#include "bench/data/ProcessStatus.h"
#include "ui/editor/GlyphWarm.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDevice>
#include <QKeyEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const OpenChildFlag = "--open-child=";
const char *const KeyChildFlag = "--key-child=";
std::string g_self;

enum Note { CommonText = 0, EveryIdeograph = 1 };

// Lines of the 3,755 level-1 hanzi, the characters of everyday Chinese text, each as likely as the next.
QString commonTextNotePath()
{
    QString levelOne;
    const QString common = ui::commonChineseCharacters();
    for (QChar c : common) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF && levelOne.size() < 3755)
            levelOne += c;
    }
    return bench::chineseTextNotePath(QStringLiteral("note-common-chinese-1mb.txt"), levelOne, 1024);
}

// The existing 1 MB benchmark note: ASCII words and ideographs drawn evenly from all 20,901, the worst case.
QString notePath(Note note)
{
    return note == CommonText ? commonTextNotePath() : bench::benchNotePath(1);
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct WarmCost {
    double wallMs = 0;
    double cpuMs = 0;
    double growthMiB = 0;
};

enum Warm { NoWarmUp = 0, Gb2312Only = 1, WholeBlock = 2 };

// The characters the warm-up draws: GB2312's, as the window does, or the whole block, to weigh what the rest
// of the block would cost and what it would bring.
QString warmCharacters(Warm warm)
{
    return warm == Gb2312Only ? ui::gb2312ChineseCharacters() : ui::commonChineseCharacters();
}

// Runs the warm-up to its end, as the window does after its first paint.
WarmCost warmUp(ui::NoteEditor &editor, Warm what)
{
    const long before = bench::statusKiB("VmRSS:");
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    ui::GlyphWarm warm(editor, warmCharacters(what));
    bool done = false;
    QObject::connect(&warm, &ui::GlyphWarm::done, [&done] { done = true; });
    warm.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpuBefore,
            double(bench::statusKiB("VmRSS:") - before) / 1024.0};
}

double openMs(ui::NoteEditor &editor, ui::NoteSession &session, const QString &path)
{
    QElapsedTimer opening;
    opening.start();
    session.setCurrentPath(path);
    if (!session.loadCurrentNote())
        std::_Exit(3);
    editor.viewport()->repaint();
    const double ms = double(opening.nsecsElapsed()) / 1e6;
    session.clearEditor();
    return ms;
}

// One start-up: five opens of the note in a fresh editor, the warm-up run to its end first or not.
int runOpenChild(Note note, Warm warm)
{
    const QString path = notePath(note);
    ui::NoteEditor editor;
    editor.resize(800, 600);
    editor.show();
    QCoreApplication::processEvents();
    ui::NoteSession session(editor);
    const WarmCost cost = warm != NoWarmUp ? warmUp(editor, warm) : WarmCost{};
    bench::readIntoFreshBuffer(path); // page cache warm for every open and the read
    std::vector<double> opens;
    opens.reserve(5);
    for (int i = 0; i < 5; ++i)
        opens.push_back(openMs(editor, session, path));
    QElapsedTimer reading;
    reading.start();
    bench::readIntoFreshBuffer(path);
    const double readMs = double(reading.nsecsElapsed()) / 1e6;
    std::printf("%f %f %f %f %f %f\n", opens.front(), opens.back(), readMs, cost.wallMs, cost.cpuMs, cost.growthMiB);
    return 0;
}

// Keys arrive from another thread at uneven moments, as the window system's do, whatever the UI thread is
// doing; each is timed from its arrival until the editor has handled its release.
class KeyTyper {
public:
    explicit KeyTyper(QWidget &target)
        : m_target(target)
    {}
    ~KeyTyper() { stop(); }

    void start()
    {
        (void)QInputDevice::primaryKeyboard(); // made here, in the UI thread, before the events need it
        m_thread = std::thread([this] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gapMs(5, 15);
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
                std::lock_guard lock(m_mutex);
                if (m_arrivals.size() > 2)
                    continue; // the UI thread is behind: no pile-up of keys
                m_arrivals.push_back(std::chrono::steady_clock::now());
                QCoreApplication::postEvent(&m_target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
                QCoreApplication::postEvent(&m_target,
                                            new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The release of the oldest key typed has been handled.
    void released()
    {
        std::lock_guard lock(m_mutex);
        if (m_arrivals.empty())
            return;
        const auto waited = std::chrono::steady_clock::now() - m_arrivals.front();
        m_arrivals.pop_front();
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(waited).count());
    }

    std::vector<double> latenciesMs;

private:
    QWidget &m_target;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::deque<std::chrono::steady_clock::time_point> m_arrivals;
};

constexpr std::size_t KeysTimed = 100;

// One start-up: a Chinese note shown, then 100 keys typed into it while the warm-up runs, or with none.
int runKeyChild(bool warm)
{
    ui::NoteEditor editor;
    editor.resize(800, 600);
    editor.show();
    ui::NoteSession session(editor);
    session.setCurrentPath(commonTextNotePath());
    session.loadCurrentNote();
    editor.viewport()->repaint();
    editor.setFocus();
    KeyTyper typer(editor);
    QObject::connect(&editor, &ui::NoteEditor::keyReleased, [&typer] { typer.released(); });
    ui::GlyphWarm warmUp(editor, ui::gb2312ChineseCharacters());
    if (warm)
        warmUp.start();
    typer.start();
    while (typer.latenciesMs.size() < KeysTimed && !(warm && warmUp.isDone()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    typer.stop();
    std::vector<double> sorted = typer.latenciesMs;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty())
        return 4;
    std::printf("%f %f %zu\n", sorted[sorted.size() / 2], sorted.back(), sorted.size());
    return 0;
}

std::vector<double> childFigures(const std::string &flag)
{
    const std::string command = g_self + ' ' + flag;
    FILE *child = popen(command.c_str(), "r");
    std::vector<double> figures;
    char line[512] = {};
    if (child && std::fgets(line, sizeof line, child)) {
        char *cursor = line;
        for (char *end = nullptr;; cursor = end) {
            const double value = std::strtod(cursor, &end);
            if (end == cursor)
                break;
            figures.push_back(value);
        }
    }
    if (child)
        pclose(child);
    return figures;
}

// Manual time: the first open. Counters: the fifth open, reading the file, and the warm-up's own cost.
void BM_FirstOpen(benchmark::State &state)
{
    const std::string flag = OpenChildFlag + std::to_string(state.range(0)) + ',' + std::to_string(state.range(1));
    double fifth = 0, read = 0, warmWall = 0, warmCpu = 0, growth = 0, first = 0;
    for (auto _ : state) {
        const std::vector<double> figures = childFigures(flag);
        if (figures.size() != 6) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(figures[0] / 1e3);
        first += figures[0];
        fifth += figures[1];
        read += figures[2];
        warmWall += figures[3];
        warmCpu += figures[4];
        growth += figures[5];
    }
    const double runs = double(state.iterations());
    state.counters["fifthOpenMs"] = fifth / runs;
    state.counters["readMs"] = read / runs;
    state.counters["firstOverFifth"] = first / fifth;
    state.counters["warmWallMs"] = warmWall / runs;
    state.counters["warmCpuMs"] = warmCpu / runs;
    state.counters["warmGrowthMiB"] = growth / runs;
}

// Reading the note into a fresh buffer, timed as the figure is (manual time), so the two pair up.
void BM_FirstOpen_Baseline(benchmark::State &state)
{
    const QString path = notePath(Note(state.range(0)));
    bench::readIntoFreshBuffer(path);
    for (auto _ : state) {
        QElapsedTimer reading;
        reading.start();
        benchmark::DoNotOptimize(bench::readIntoFreshBuffer(path));
        state.SetIterationTime(double(reading.nsecsElapsed()) / 1e9);
    }
}

// Manual time: the median wait of a key typed while the warm-up runs, from its arrival to its release handled.
void runKeys(benchmark::State &state, bool warm)
{
    const std::string flag = KeyChildFlag + std::to_string(int(warm));
    double worst = 0, keys = 0;
    for (auto _ : state) {
        const std::vector<double> figures = childFigures(flag);
        if (figures.size() != 3) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(figures[0] / 1e3);
        worst = std::max(worst, figures[1]);
        keys += figures[2];
    }
    state.counters["worstMs"] = worst;
    state.counters["keysPerRun"] = keys / double(state.iterations());
}

void BM_KeyWhileWarming(benchmark::State &state)
{
    runKeys(state, true);
}

void BM_KeyWhileWarming_Baseline(benchmark::State &state)
{
    runKeys(state, false);
}

BENCHMARK(BM_FirstOpen)
    ->ArgsProduct({{CommonText, EveryIdeograph}, {NoWarmUp, Gb2312Only, WholeBlock}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FirstOpen_Baseline)
    ->ArgsProduct({{CommonText, EveryIdeograph}, {NoWarmUp, Gb2312Only, WholeBlock}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_KeyWhileWarming)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_KeyWhileWarming_Baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const auto childArgument = [&](const char *flag) -> const char * {
        return argc > 1 && std::strncmp(argv[1], flag, std::strlen(flag)) == 0 ? argv[1] + std::strlen(flag) : nullptr;
    };
    if (const char *open = childArgument(OpenChildFlag)) {
        QApplication app(argc, argv);
        const char *comma = std::strchr(open, ',');
        return runOpenChild(Note(std::atoi(open)), comma ? Warm(std::atoi(comma + 1)) : NoWarmUp);
    }
    if (const char *key = childArgument(KeyChildFlag)) {
        QApplication app(argc, argv);
        return runKeyChild(std::atoi(key) == 1);
    }
    char resolved[4096] = {};
    if (const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1); length > 0)
        g_self.assign(resolved, std::size_t(length));
    (void)notePath(CommonText); // generate the inputs before timing
    (void)notePath(EveryIdeograph);
    return bench::runBenchmarks(argc, argv);
}
