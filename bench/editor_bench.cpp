#include "bench/data/Baselines.h"
#include "bench/data/NoteData.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSearch.h"
#include "ui/editor/NoteSession.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <malloc.h>

namespace {

QString notePathFor(std::int64_t arg)
{
    return arg == 0 ? bench::benchSmallNotePath() : bench::benchNotePath(static_cast<int>(arg));
}

long statusKb(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            kb = std::strtol(line + std::strlen(field), nullptr, 10);
    }
    if (status)
        std::fclose(status);
    return kb;
}

// Linux resets the peak resident size (VmHWM) to the current one when 5 is written here.
void resetPeakRss()
{
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// A key press and release delivered the way the window system delivers them (this program has no QtTest).
void typeKey(QWidget &widget, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

// An editor as the window shows it, with its session wired the same way.
struct ShownEditor {
    ShownEditor()
    {
        editor.resize(800, 600);
        editor.show();
        QCoreApplication::processEvents();
        QObject::connect(&editor, &ui::NoteEditor::keyReleased, &session, &ui::NoteSession::autosave);
    }

    // Loads the note and paints it once, as a click in the tree does.
    void open(benchmark::State &state, const QString &path)
    {
        session.setCurrentPath(path);
        if (!session.loadCurrentNote())
            state.SkipWithError("note not loaded");
        editor.viewport()->repaint();
    }

    ui::NoteEditor editor;
    ui::NoteSession session{editor};
};

void BM_OpenNote(benchmark::State &state)
{
    const QString path = notePathFor(state.range(0));
    bench::readIntoFreshBuffer(path); // page cache warm, as for the baseline
    ShownEditor shown;
    // The first open after start also draws every character's picture for the first time: reported apart.
    double firstOpenMs = -1;
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        shown.open(state, path);
        if (firstOpenMs < 0)
            firstOpenMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        shown.session.clearEditor();
        state.ResumeTiming();
    }
    state.counters["firstOpenMs"] = firstOpenMs;

    ::malloc_trim(0); // freed heap pages of the last note would otherwise count as the empty editor's
    const long emptyKb = statusKb("VmRSS:");
    resetPeakRss();
    shown.open(state, path);
    const double noteKb = static_cast<double>(QFileInfo(path).size()) / 1024.0;
    state.counters["peakRssGrowthPerNoteSize"] = static_cast<double>(statusKb("VmHWM:") - emptyKb) / noteKb;
    state.counters["noteMiB"] = noteKb / 1024.0;
}

void BM_OpenNote_Baseline(benchmark::State &state)
{
    const QString path = notePathFor(state.range(0));
    bench::readIntoFreshBuffer(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readIntoFreshBuffer(path));
}

// Each write replaces a copy of the note, so the benchmark data stays as generated.
struct NoteCopy {
    explicit NoteCopy(std::int64_t arg)
        : NoteCopy(notePathFor(arg))
    {}
    explicit NoteCopy(const QString &source)
        : bytes(bench::fileBytes(source))
        , path(dir.filePath(QStringLiteral("note.txt")))
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    QTemporaryDir dir;
    QByteArray bytes;
    QString path;
};

void BM_Autosave(benchmark::State &state)
{
    const NoteCopy note(state.range(0));
    ShownEditor shown;
    shown.open(state, note.path);
    for (auto _ : state) {
        shown.session.autosave();
        shown.session.waitForWrites();
    }
    state.counters["bytes"] = static_cast<double>(note.bytes.size());
}

// The same bytes written the plain durable way: a new file beside the note, written, fsync'ed and renamed over
// the note.
void BM_Autosave_Baseline(benchmark::State &state)
{
    const NoteCopy note(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::replaceDurably(note.path, note.bytes));
}

// A screen reader that listens to every report: the offscreen platform has no accessibility bus of its own.
class ListeningReports : public ui::AccessibilityReports {
public:
    bool listening() const override { return true; }
    void report(QAccessibleEvent &event) override { benchmark::DoNotOptimize(event.type()); }
};

// Where the caret is put before typing: a key's cost must not grow with its distance from the start.
// AtStart, InMiddle and AtEnd are the starts of lines; AtFirstLineEnd is the end of line 1, where the long
// line of a note of one long line ends, and AtMiddleCharacter the character in the middle of the note, in the
// middle of that long line.
enum CaretPlace : std::int64_t { AtStart = 0, InMiddle = 1, AtEnd = 2, AtFirstLineEnd = 3, AtMiddleCharacter = 4 };

void placeCaret(ui::NoteEditor &editor, std::int64_t place)
{
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    long position = place == AtStart ? 0 : place == AtEnd ? length : length / 2;
    if (place == AtFirstLineEnd)
        position = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL);
    else if (place == AtMiddleCharacter)
        position = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(position - 1));
    else
        position = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                        editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position);
    editor.viewport()->repaint();
    // The lines above are coloured while idle after a jump (BM_JumpToEnd); the keys are timed after that.
    const long lastShown = editor.SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                                editor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)
                                                    + editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const long shownEnd = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, lastShown);
    while (editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < shownEnd)
        QCoreApplication::processEvents();
}

// One key typed into a large note until the editor has repainted, autosave included: the time the UI thread
// is busy. Pending events run after each key, as the event loop would run them, so finished background
// writes are taken and the next write's snapshot is paid for within the figure. The figure at the start is
// the baseline of the other two places. The third argument turns accessibility on, as a running screen reader
// does: the editor then also reports every change and caret move.
void typeIntoNote(benchmark::State &state, const QString &source, std::int64_t place, bool screenReader)
{
    NoteCopy note(source);
    const double noteKb = static_cast<double>(note.bytes.size()) / 1024.0;
    note.bytes = QByteArray(); // the process holds the note once, in the editor, as the program does
    ::malloc_trim(0);
    resetPeakRss();
    ShownEditor shown;
    ListeningReports listening;
    if (screenReader)
        shown.editor.setAccessibilityReports(&listening);
    shown.open(state, note.path);
    placeCaret(shown.editor, place);
    const long rssBefore = statusKb("VmRSS:");
    for (auto _ : state) {
        typeKey(shown.editor, Qt::Key_A, QStringLiteral("a"));
        shown.editor.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    shown.session.waitForWrites();
    shown.editor.setAccessibilityReports(nullptr);
    // The whole process at its peak, opening included, as a system monitor shows a program.
    state.counters["peakRssPerNoteSize"] = static_cast<double>(statusKb("VmHWM:")) / noteKb;
    state.counters["rssGrowthPerNoteSize"] = static_cast<double>(statusKb("VmRSS:") - rssBefore) / noteKb;
}

// Args: note size in MiB, caret place, 1 with a screen reader listening.
void BM_Keystroke(benchmark::State &state)
{
    typeIntoNote(state, notePathFor(state.range(0)), state.range(1), state.range(2) != 0);
}

double idleCpuSeconds(int milliseconds);
// A quick user's pause between a click and the first key.
constexpr int ClickToKeyMs = 150;

// The first key at a new place, to its repaint. Before each key the previous edit is left far away (a key
// typed at the other end of the note and written), the caret is put at the place as a click puts it, and the
// event loop runs for as long as a user takes between a click and a key. Args: note size in MiB, caret place.
// The baseline is the key typed next at the same place, after the same preparation.
void keyAtNewPlace(benchmark::State &state, int keysBefore)
{
    NoteCopy note(notePathFor(state.range(0)));
    note.bytes = QByteArray();
    ShownEditor shown;
    shown.open(state, note.path);
    const std::int64_t place = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        placeCaret(shown.editor, place == AtEnd ? AtStart : AtEnd);
        typeKey(shown.editor, Qt::Key_A, QStringLiteral("a"));
        shown.session.waitForWrites();
        placeCaret(shown.editor, place);
        idleCpuSeconds(ClickToKeyMs);
        for (int key = 0; key < keysBefore; ++key) {
            typeKey(shown.editor, Qt::Key_A, QStringLiteral("a"));
            shown.editor.viewport()->repaint();
            shown.session.waitForWrites();
        }
        state.ResumeTiming();
        typeKey(shown.editor, Qt::Key_A, QStringLiteral("a"));
        shown.editor.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    shown.session.waitForWrites();
}

void BM_FirstKeyAtNewPlace(benchmark::State &state)
{
    keyAtNewPlace(state, 0);
}

void BM_FirstKeyAtNewPlace_Baseline(benchmark::State &state)
{
    keyAtNewPlace(state, 1);
}

// A key at the end or in the middle of a note of one long line (args: its size in MiB, caret place), against the
// baseline: a key at the end of a note of short lines of the same size.
void BM_LongLineKey(benchmark::State &state)
{
    typeIntoNote(state, bench::benchLongLineNotePath(static_cast<int>(state.range(0))), state.range(1), false);
}

void BM_LongLineKey_Baseline(benchmark::State &state)
{
    typeIntoNote(state, notePathFor(state.range(0)), AtEnd, false);
}

// A note opened in a fresh editor until painted (the editor keeps measured text between notes): the first
// layout of a long line measures every piece of it.
void openInFreshEditor(benchmark::State &state, const QString &path)
{
    bench::readIntoFreshBuffer(path); // page cache warm
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownEditor>();
        state.ResumeTiming();
        shown->open(state, path);
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}

// Arg: the long line's size in MiB; the baseline is the note of short lines of the same size.
void BM_LongLineOpen(benchmark::State &state)
{
    openInFreshEditor(state, bench::benchLongLineNotePath(static_cast<int>(state.range(0))));
}

void BM_LongLineOpen_Baseline(benchmark::State &state)
{
    openInFreshEditor(state, notePathFor(state.range(0)));
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The processor time the whole program spends while the event loop runs for milliseconds with nothing to do
// for the user: caret blinks, idle colouring, pending writes.
double idleCpuSeconds(int milliseconds)
{
    const double before = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return processCpuSeconds() - before;
}

constexpr int IdleMeasureMs = 3000;

// The editor shown with the keyboard focus, so its caret blinks as in the window.
void focus(ui::NoteEditor &editor)
{
    editor.activateWindow();
    editor.setFocus();
    QCoreApplication::processEvents();
}

// Idle processor time over three seconds with the caret at the end of the note at path, as a share of a core.
void idleWithCaretAtEnd(benchmark::State &state, const QString &path, std::int64_t place)
{
    ShownEditor shown;
    shown.open(state, path);
    focus(shown.editor);
    placeCaret(shown.editor, place);
    double cpu = 0;
    for (auto _ : state) {
        cpu = idleCpuSeconds(IdleMeasureMs);
        state.SetIterationTime(cpu);
    }
    state.counters["shareOfCore"] = cpu / (IdleMeasureMs / 1e3);
    state.counters["focused"] = shown.editor.hasFocus() ? 1 : 0;
}

// Arg: the long line's size in MiB; the baseline is the note of short lines of the same size.
void BM_LongLineIdle(benchmark::State &state)
{
    idleWithCaretAtEnd(state, bench::benchLongLineNotePath(static_cast<int>(state.range(0))), AtFirstLineEnd);
}

void BM_LongLineIdle_Baseline(benchmark::State &state)
{
    idleWithCaretAtEnd(state, notePathFor(state.range(0)), AtEnd);
}

// Idle processor time in the second after the first second that follows Ctrl+End in a freshly opened note
// (arg: MiB): the colouring left for idle time must have finished by then. The baseline is the same note
// left at its start.
void idleAfter(benchmark::State &state, Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    ShownEditor shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.open(state, notePathFor(state.range(0)));
        focus(shown.editor);
        typeKey(shown.editor, key, QString(), modifiers);
        shown.editor.viewport()->repaint();
        idleCpuSeconds(1000);
        const double cpu = idleCpuSeconds(1000);
        state.SetIterationTime(cpu);
        state.counters["shareOfCore"] = cpu;
        shown.session.waitForWrites();
        state.ResumeTiming();
    }
}

// What the program may do between Ctrl+End and the key: nothing (the key arrives with the jump's first paint,
// before the idle work: the gaps still lie at the start), 200 ms of idle time, or colouring the whole note.
enum class BeforeKey { Nothing, Idle200Ms, WholeNoteColoured };

// A key typed after Ctrl+End in a freshly opened note (arg: MiB) whose caret was at its start, until
// repainted; the baseline waits until the whole note is coloured before the key.
void keyAfterJump(benchmark::State &state, BeforeKey before)
{
    const NoteCopy note(state.range(0));
    ShownEditor shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.open(state, note.path);
        idleCpuSeconds(200); // the gaps go to the caret at the start
        typeKey(shown.editor, Qt::Key_End, QString(), Qt::ControlModifier);
        shown.editor.viewport()->repaint();
        if (before != BeforeKey::Nothing)
            idleCpuSeconds(200);
        const auto length = static_cast<long>(shown.editor.textLength());
        while (before == BeforeKey::WholeNoteColoured
               && shown.editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < length)
            QCoreApplication::processEvents();
        state.ResumeTiming();
        typeKey(shown.editor, Qt::Key_A, QStringLiteral("a"));
        shown.editor.viewport()->repaint();
        state.PauseTiming();
        shown.session.waitForWrites();
        state.ResumeTiming();
    }
}

void BM_KeyRightAfterJump(benchmark::State &state)
{
    keyAfterJump(state, BeforeKey::Nothing);
}

void BM_KeyAfterJump(benchmark::State &state)
{
    keyAfterJump(state, BeforeKey::Idle200Ms);
}

void BM_KeyAfterJump_Baseline(benchmark::State &state)
{
    keyAfterJump(state, BeforeKey::WholeNoteColoured);
}

void BM_IdleAfterJump(benchmark::State &state)
{
    idleAfter(state, Qt::ControlModifier, Qt::Key_End);
}

void BM_IdleAfterJump_Baseline(benchmark::State &state)
{
    idleAfter(state, Qt::ControlModifier, Qt::Key_Home);
}

// The processor time from Ctrl+End in a freshly opened note (arg: MiB) until the whole note is coloured, the
// colouring left for idle time included, against reading the file into a fresh buffer.
void BM_ColourWhole(benchmark::State &state)
{
    const QString path = notePathFor(state.range(0));
    ShownEditor shown;
    for (auto _ : state) {
        shown.open(state, path);
        const double before = processCpuSeconds();
        typeKey(shown.editor, Qt::Key_End, QString(), Qt::ControlModifier);
        shown.editor.viewport()->repaint();
        const auto length = static_cast<long>(shown.editor.textLength());
        while (shown.editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < length)
            QCoreApplication::processEvents();
        state.SetIterationTime(processCpuSeconds() - before);
        shown.session.clearEditor();
    }
}

// The processor time of the read, so that the figure and its baseline are the same kind of time.
void BM_ColourWhole_Baseline(benchmark::State &state)
{
    const QString path = notePathFor(state.range(0));
    bench::readIntoFreshBuffer(path);
    for (auto _ : state) {
        const double before = processCpuSeconds();
        benchmark::DoNotOptimize(bench::readIntoFreshBuffer(path));
        state.SetIterationTime(processCpuSeconds() - before);
    }
}

// Ctrl+End in a freshly opened large note, until the end is painted: colouring a line needs the lines above
// it coloured, so this is where a note's size could show. The baseline is one key typed at the start of the
// same freshly opened note.
void jumpOrType(benchmark::State &state, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const NoteCopy note(state.range(0));
    ShownEditor shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.open(state, note.path);
        state.ResumeTiming();
        typeKey(shown.editor, key, text, modifiers);
        shown.editor.viewport()->repaint();
        state.PauseTiming();
        shown.session.waitForWrites();
        state.ResumeTiming();
    }
}

void BM_JumpToEnd(benchmark::State &state)
{
    jumpOrType(state, Qt::Key_End, Qt::ControlModifier, QString());
}

void BM_JumpToEnd_Baseline(benchmark::State &state)
{
    jumpOrType(state, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
}

// Find in a large note: a word put once, a kilobyte before the end of a copy of the generated note (which
// holds only lower-case words and CJK runs, so the word is nowhere else), looked for from the top.
const QByteArray FindMarker = "QuillmereMarker";
constexpr qsizetype FindMarkerFromEnd = 1024;

struct MarkedNote : NoteCopy {
    explicit MarkedNote(std::int64_t arg)
        : MarkedNote(notePathFor(arg))
    {}
    explicit MarkedNote(const QString &source)
        : NoteCopy(source)
    {
        // At the start of a line, or after a space in a note of one line, so no character is cut in two (the
        // note must stay valid UTF-8).
        const qsizetype lineStart = bytes.lastIndexOf("\r\n", bytes.size() - FindMarkerFromEnd);
        bytes.insert(lineStart >= 0 ? lineStart + 2 : bytes.lastIndexOf(' ', bytes.size() - FindMarkerFromEnd) + 1,
                     FindMarker);
        bench::replaceDurably(path, bytes);
        bytes = QByteArray();
    }
};

// From the top of the note until the match is found, the event loop turning between slices as in the window.
double findMs(ui::NoteEditor &editor, const QByteArray &word, int flags)
{
    ui::NoteSearch search(editor);
    bool done = false;
    QObject::connect(&search, &ui::NoteSearch::found, [&done] { done = true; });
    QObject::connect(&search, &ui::NoteSearch::notFound, [&done] { done = true; });
    QElapsedTimer clock;
    clock.start();
    search.start({word, flags}, ui::SearchDirection::Forward, 0);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Args: note size in MiB, 1 to match case (0: any case, which folds every character it compares).
void BM_FindNearEnd(benchmark::State &state)
{
    const MarkedNote note(state.range(0));
    ShownEditor shown;
    shown.open(state, note.path);
    const int flags = state.range(1) != 0 ? QsciScintillaBase::SCFIND_MATCHCASE : 0;
    for (auto _ : state)
        state.SetIterationTime(findMs(shown.editor, FindMarker, flags) / 1e3);
}

// Going to a match near the end of a freshly opened note as the find bar does (found, selected, painted).
void goToMarker(benchmark::State &state, const QString &source)
{
    const MarkedNote note(source);
    ShownEditor shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.open(state, note.path);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        findMs(shown.editor, FindMarker, QsciScintillaBase::SCFIND_MATCHCASE);
        const long found = shown.editor.SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART);
        shown.editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(found),
                                   found + FindMarker.size());
        shown.editor.viewport()->repaint();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}

// Arg: the long line's size in MiB; the baseline is the note of short lines of the same size.
void BM_LongLineFind(benchmark::State &state)
{
    goToMarker(state, bench::benchLongLineNotePath(static_cast<int>(state.range(0))));
}

void BM_LongLineFind_Baseline(benchmark::State &state)
{
    goToMarker(state, notePathFor(state.range(0)));
}

// grep -c over the same file, matching case or not as the figure does.
void BM_FindNearEnd_Baseline(benchmark::State &state)
{
    const MarkedNote note(state.range(0));
    const QStringList arguments = {state.range(1) != 0 ? QStringLiteral("-cF") : QStringLiteral("-ciF"),
                                   QString::fromUtf8(FindMarker), note.path};
    const auto grep = [&arguments] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("grep"), arguments);
        process.waitForFinished(-1);
    };
    grep(); // page cache warm, as for the figure
    for (auto _ : state)
        grep();
}

// Not a ratio: how long "全部替换" holds the window in one go, for a pair of letters the generated text holds
// tens of thousands of times.
void BM_ReplaceAll(benchmark::State &state)
{
    const NoteCopy note(state.range(0));
    ShownEditor shown;
    std::size_t replaced = 0;
    for (auto _ : state) {
        shown.open(state, note.path);
        QElapsedTimer clock;
        clock.start();
        replaced = ui::replaceEveryMatch(shown.editor, {"qx", QsciScintillaBase::SCFIND_MATCHCASE}, "Q X");
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["replaced"] = static_cast<double>(replaced);
}

} // namespace

BENCHMARK(BM_OpenNote)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenNote_Baseline)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Autosave)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Autosave_Baseline)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_JumpToEnd)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JumpToEnd_Baseline)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Keystroke)
    ->ArgsProduct({{20, 100}, {AtStart, InMiddle, AtEnd}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(50);
BENCHMARK(BM_FirstKeyAtNewPlace)
    ->ArgsProduct({{100}, {AtStart, InMiddle, AtEnd}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_FirstKeyAtNewPlace_Baseline)
    ->ArgsProduct({{100}, {AtStart, InMiddle, AtEnd}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_LongLineKey)
    ->ArgsProduct({{1}, {AtFirstLineEnd, AtMiddleCharacter}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(BM_LongLineKey_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_LongLineOpen)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LongLineOpen_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LongLineIdle)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LongLineIdle_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LongLineFind)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LongLineFind_Baseline)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ColourWhole)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ColourWhole_Baseline)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_KeyRightAfterJump)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_KeyAfterJump)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_KeyAfterJump_Baseline)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleAfterJump)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_IdleAfterJump_Baseline)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FindNearEnd)
    ->ArgsProduct({{20, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_FindNearEnd_Baseline)
    ->ArgsProduct({{20, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ReplaceAll)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A note of 1 GiB (loaded without colour bytes) takes a while to generate and to open: only on request.
    if (qEnvironmentVariableIntValue("QUILLMERE_BENCH_HUGE_NOTE") != 0) {
        benchmark::RegisterBenchmark("BM_IdleAfterJump", BM_IdleAfterJump)
            ->Arg(1024)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_IdleAfterJump_Baseline", BM_IdleAfterJump_Baseline)
            ->Arg(1024)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_Keystroke", BM_Keystroke)
            ->Args({1024, AtEnd, 0})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(50);
    }
    return bench::runBenchmarks(argc, argv);
}
