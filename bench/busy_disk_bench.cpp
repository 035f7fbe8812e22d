#include "bench/data/Baselines.h"
#include "bench/data/BenchData.h"
#include "notes/NoteFile.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// A key typed into a small note while another process keeps the same disk busy with large flushed writes:
// how long until the key is repainted, and until its write has reached the disk. The baseline of each figure
// is the same key written the way the program wrote small notes before, on the UI thread inside the key's
// release, so that write's wait for the disk sits between the key and its repaint.
namespace {

constexpr char BusyWriterFlag[] = "--write-until-killed";
constexpr std::size_t BusyChunkBytes = std::size_t(1) << 20;
constexpr int BusyChunksPerFlush = 256;
constexpr qsizetype NoteBytes = qsizetype(4) * 1024;
// Keys come as a steady typist's do, so that the keys of one row meet the other process's flushes as often as
// typing would: a row's keys back to back would fit between two of them.
constexpr int KeyIntervalMs = 50;

// The other process: rewrites one large file and flushes it, again and again, as a backup or a download does.
[[noreturn]] void writeUntilKilled(const char *path)
{
    const std::vector<char> chunk(BusyChunkBytes, 'x');
    for (bool first = true;; first = false) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (int i = 0; fd >= 0 && i < BusyChunksPerFlush; ++i) {
            if (::write(fd, chunk.data(), chunk.size()) < 0)
                break;
        }
        if (fd >= 0) { // only load for the disk: what it wrote is never read
            (void)::fsync(fd);
            (void)::close(fd);
        }
        if (first)
            (void)!::write(STDOUT_FILENO, "busy\n", 5); // the disk is busy from here on
    }
}

// The other process while it lives, writing into folder (the same file system as the note).
class BusyDisk {
public:
    BusyDisk(bool busy, const QString &folder)
    {
        if (!busy)
            return;
        m_writer = std::make_unique<QProcess>();
        m_writer->start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(BusyWriterFlag), folder + QStringLiteral("/busy.bin")});
        m_writer->waitForReadyRead(30000);
    }
    ~BusyDisk()
    {
        if (!m_writer)
            return;
        m_writer->kill();
        m_writer->waitForFinished();
    }
    BusyDisk(const BusyDisk &) = delete;
    BusyDisk &operator=(const BusyDisk &) = delete;

private:
    std::unique_ptr<QProcess> m_writer;
};

QByteArray smallNoteText()
{
    QByteArray text;
    for (int line = 0; text.size() < NoteBytes; ++line)
        text += "第" + QByteArray::number(line) + "行 a short line of a small note\r\n";
    return "\xEF\xBB\xBF" + text.left(NoteBytes);
}

// How a write is made after a key's release.
enum class Writer { Session, OnTheUiThread };

// A shown editor holding a copy of the small note, its releases written by the session as the window wires
// it, or by the old way: a guarded write inside the release, before the repaint.
struct TypedNote {
    TypedNote(Writer writer, const QString &folder)
        : path(folder + QStringLiteral("/note.txt"))
    {
        bench::replaceDurably(path, smallNoteText());
        editor.resize(800, 600);
        editor.show();
        QCoreApplication::processEvents();
        session.setCurrentPath(path);
        session.loadCurrentNote();
        if (writer == Writer::Session) {
            QObject::connect(&editor, &ui::NoteEditor::keyReleased, &session, &ui::NoteSession::autosave);
            return;
        }
        session.forgetNote(); // the old way writes by itself; the session would take its writes for a stranger's
        editor.setReadOnly(false);
        expected = notes::FileIdentity::of(path);
        QObject::connect(&editor, &ui::NoteEditor::keyReleased, &editor, [this] { writeOnTheUiThread(); });
    }

    void writeOnTheUiThread()
    {
        editor.markSaved();
        const notes::GuardedWrite written = notes::writeNoteIfUnchanged(
            path, editor.characterPointer(), editor.textLength(), notes::LineBreak::Dos, expected);
        if (written.written)
            expected = *written.written;
    }

    QString path;
    notes::FileIdentity expected;
    ui::NoteEditor editor;
    ui::NoteSession session{editor};
};

void typeKey(QWidget &widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&widget, &release);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The event loop runs until the next key is due, as between a typist's keys.
void untilTheNextKey()
{
    QEventLoop loop;
    QTimer::singleShot(KeyIntervalMs, &loop, &QEventLoop::quit);
    loop.exec();
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The figure is the key to its repaint (manual time, so only that part counts). To the disk is reported beside
// it, from keys typed after the timed ones and not repainted, so that a repaint running beside the write does not
// count: until the write's outcome is back on the UI thread, or for the old way, until the release returned.
void typeIntoSmallNote(benchmark::State &state, Writer writer)
{
    QTemporaryDir folder(bench::benchDataFolder() + QStringLiteral("/busy-disk-XXXXXX"));
    TypedNote note(writer, folder.path());
    const BusyDisk disk(state.range(0) != 0, folder.path());
    const auto settle = [&note] {
        while (note.session.isWriting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    std::vector<double> repaintMs, diskMs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        typeKey(note.editor);
        note.editor.viewport()->repaint();
        repaintMs.push_back(msSince(clock));
        state.SetIterationTime(repaintMs.back() / 1e3);
        settle();
        untilTheNextKey();
    }
    for (std::size_t key = 0; key < repaintMs.size(); ++key) {
        QElapsedTimer clock;
        clock.start();
        typeKey(note.editor);
        settle();
        diskMs.push_back(msSince(clock));
        untilTheNextKey();
    }
    state.counters["repaintMedianMs"] = median(repaintMs);
    state.counters["repaintWorstMs"] = worst(repaintMs);
    state.counters["diskMedianMs"] = median(diskMs);
    state.counters["diskWorstMs"] = worst(diskMs);
}

void BM_SmallNoteKey(benchmark::State &state)
{
    typeIntoSmallNote(state, Writer::Session);
}

void BM_SmallNoteKey_Baseline(benchmark::State &state)
{
    typeIntoSmallNote(state, Writer::OnTheUiThread);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], BusyWriterFlag) == 0)
        writeUntilKilled(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Idle disk (0) and busy disk (1), each figure beside its baseline, so both meet the same load.
    using Figure = void (*)(benchmark::State &);
    const std::pair<const char *, Figure> pair[] = {{"BM_SmallNoteKey", BM_SmallNoteKey},
                                                    {"BM_SmallNoteKey_Baseline", BM_SmallNoteKey_Baseline}};
    for (const int busy : {0, 1}) {
        for (const auto &[name, function] : pair)
            benchmark::RegisterBenchmark(name, function)
                ->Arg(busy)
                ->Iterations(100)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    return bench::runBenchmarks(argc, argv);
}
