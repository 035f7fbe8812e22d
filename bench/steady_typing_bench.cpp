// Steady typing near the start of a large note, as a user types: a key every 50 ms for 5 s, each timed from
// the moment it is due until the editor has repainted it. A key that falls due while the UI thread is busy
// with something else (a write's share of work) waits for it, and that wait is in the figure. Autosave is
// wired as the window wires it; the baseline is the same typing with no autosave, so the ratio is what
// writing the note costs the typing.

#include "bench/data/Baselines.h"
#include "bench/data/NoteData.h"
#include "bench/data/ProcessStatus.h"
#include "notes/AtomicReplace.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <vector>

namespace {

constexpr int KeyIntervalMs = 50;
constexpr int Keys = 100;
constexpr int KeysBeforeMemory = 20;
constexpr unsigned long CaretLine = 10;
// The editor leaves its gap where it is when the caret is nearer than this.
constexpr long GapNearCaretBytes = 256L * 1024;
constexpr qint64 GapWaitMostMs = 10000;

double residentMiB()
{
    return static_cast<double>(bench::statusKiB("VmRSS:")) / 1024;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// Counts the writes that reach their rename, on whichever thread they run.
class WriteCounter {
public:
    WriteCounter()
    {
        notes::AtomicReplace::setBeforeRenameHookForTesting([this](const QByteArray &) { ++m_writes; });
    }
    ~WriteCounter() { notes::AtomicReplace::setBeforeRenameHookForTesting({}); }
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;
    int writes() const { return m_writes.load(); }

private:
    std::atomic<int> m_writes{0};
};

struct Typing {
    std::vector<double> keyMs;     // due to repainted
    std::vector<double> releaseMs; // the release alone, which starts the write
    double uiCpuMs = 0;
    double residentMiBAfterKeys = 0;
};

// Types one key at the caret and repaints, as the window system delivers a key; gives the release's time.
double typeKey(ui::NoteEditor &editor)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&editor, &press);
    QElapsedTimer release;
    release.start();
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&editor, &up);
    const double releaseMs = static_cast<double>(release.nsecsElapsed()) / 1e6;
    editor.viewport()->repaint();
    return releaseMs;
}

Typing typeSteadily(ui::NoteEditor &editor)
{
    Typing typing;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setSingleShot(true);
    QElapsedTimer clock;
    int typed = 0;
    const double cpuBefore = threadCpuMs();
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 due = static_cast<qint64>(typed) * KeyIntervalMs;
        if (clock.elapsed() < due) {
            ticker.start(static_cast<int>(due - clock.elapsed()));
            return;
        }
        typing.releaseMs.push_back(typeKey(editor));
        typing.keyMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6 - static_cast<double>(due));
        if (++typed == KeysBeforeMemory)
            typing.residentMiBAfterKeys = residentMiB();
        if (typed == Keys)
            loop.quit();
        else
            ticker.start(0);
    });
    clock.start();
    ticker.start(0);
    loop.exec();
    typing.uiCpuMs = threadCpuMs() - cpuBefore;
    return typing;
}

// As a click puts the caret, with the program then idle long enough for the editor to move its gap there
// (and colour the lines shown): the first key is then like every other.
void placeCaret(ui::NoteEditor &editor)
{
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, CaretLine);
    editor.viewport()->repaint();
    const auto caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    QElapsedTimer waited;
    waited.start();
    while (editor.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION) > caret + GapNearCaretBytes
           && waited.elapsed() < GapWaitMostMs)
        QCoreApplication::processEvents();
}

void steadyTyping(benchmark::State &state, bool autosave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    if (!QFile::copy(bench::benchNotePath(static_cast<int>(state.range(0))), path)) {
        state.SkipWithError("note not copied");
        return;
    }
    ui::NoteEditor editor;
    ui::NoteSession session(editor);
    editor.resize(800, 600);
    editor.show();
    if (autosave)
        QObject::connect(&editor, &ui::NoteEditor::keyReleased, &session, &ui::NoteSession::autosave);
    session.setCurrentPath(path);
    if (!session.loadCurrentNote()) {
        state.SkipWithError("note not loaded");
        return;
    }
    placeCaret(editor);
    const WriteCounter counter;
    Typing typing;
    for (auto _ : state) {
        typing = typeSteadily(editor);
        state.SetIterationTime(percentile(typing.keyMs, 0.5) / 1e3);
    }
    session.finishWrites();
    state.counters["worstKeyMs"] = percentile(typing.keyMs, 1.0);
    state.counters["medianKeyMs"] = percentile(typing.keyMs, 0.5);
    state.counters["p95KeyMs"] = percentile(typing.keyMs, 0.95);
    state.counters["worstReleaseMs"] = percentile(typing.releaseMs, 1.0);
    state.counters["uiCpuMsPerKey"] = typing.uiCpuMs / Keys;
    state.counters["writes"] = counter.writes();
    state.counters["rssMiBAfter20Keys"] = typing.residentMiBAfterKeys;
}

// Args: note size in MiB.
void BM_SteadyTyping(benchmark::State &state)
{
    steadyTyping(state, true);
}

void BM_SteadyTyping_Baseline(benchmark::State &state)
{
    steadyTyping(state, false);
}

void registerSize(int megabytes)
{
    benchmark::RegisterBenchmark("BM_SteadyTyping", BM_SteadyTyping)
        ->Arg(megabytes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_SteadyTyping_Baseline", BM_SteadyTyping_Baseline)
        ->Arg(megabytes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerSize(100);
    // A note of 1 GiB takes a while to generate and to open: only on request.
    if (qEnvironmentVariableIntValue("QUILLMERE_BENCH_HUGE_NOTE") != 0)
        registerSize(1024);
    return bench::runBenchmarks(argc, argv);
}
