// Start-up to the first painted window, as a separate process each time: the window over an empty library
// and over the 100,000-note library, and the window over that library until its whole tree is listed and
// until it answers the user, each beside a minimal Qt window program (one line of text) started the same way.
#include "app/StartUp.h"
#include "bench/data/Baselines.h"
#include "bench/data/BenchData.h"
#include "bench/data/LibraryData.h"
#include "ui/window/Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

extern char **environ;

namespace {

const char *const ChildFlag = "--startup-child=";
std::string g_self;

void exitNow()
{
    std::_Exit(0);
}

// Runs then as soon as the watched window has painted once; by default it ends the process: what is timed is
// the start up to the first sight of the window, not the teardown, nor the work a window leaves until just
// after its first paint. This filter, installed last, sees the paint first, so its timer runs before any the
// window queues there.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> then = exitNow)
        : m_then(std::move(then))
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then)
            QTimer::singleShot(0, qApp, std::exchange(m_then, {}));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

// Ends the process as soon as the application delivers a key press.
class FirstKey : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            exitNow();
        return QObject::eventFilter(watched, event);
    }
};

// A key pressed on window the way the window system brings one: queued, and held back while the program
// lets only painting through.
void pressKeyOn(QWidget &window)
{
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle(), QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
}

// Ends the process as soon as the window holds the whole library, checked every millisecond.
void exitWhenListed(const ui::TForm1 &form)
{
    auto *check = new QTimer(qApp);
    check->setInterval(1);
    QObject::connect(check, &QTimer::timeout, &form, [&form] {
        if (form.libraryListed())
            std::_Exit(0);
    });
    check->start();
}

int runChild(const std::string &what)
{
    int argc = 1;
    char name[] = "startup-child";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    if (what == "minimal") {
        // The smallest real window: one line of text, so both sides pay for loading the fonts.
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("Quillmere 笔记")));
        window.resize(1006, 600);
        window.installEventFilter(&firstPaint);
        window.show();
        return app.exec();
    }
    prepareApplication(app);
    ui::FormServices services;
    const QString root =
        what == "empty" ? bench::benchDataFolder() + QStringLiteral("/empty/Data/") : bench::benchLibraryRoot();
    services.dataRoot = [root] { return root; };
    ui::TForm1 form(services);
    FirstKey firstKey;
    FirstPaint pressKey([&form] { pressKeyOn(form); });
    if (what == "listed") {
        exitWhenListed(form);
    } else if (what == "answers") {
        app.installEventFilter(&firstKey);
        form.installEventFilter(&pressKey);
    } else {
        form.installEventFilter(&firstPaint);
    }
    form.show();
    return app.exec();
}

// Starts this program as a child in the given mode, waits for it, and gives its peak memory in KiB.
long spawnChild(const std::string &what)
{
    const std::string flag = ChildFlag + what;
    char *argv[] = {g_self.data(), const_cast<char *>(flag.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void runStartUps(benchmark::State &state, const std::string &what)
{
    long peak = 0;
    for (auto _ : state) {
        peak = spawnChild(what);
        if (peak < 0) {
            state.SkipWithError("the child failed");
            return;
        }
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
}

// 0: the empty library, 1: the 100,000-note library, both to the first paint; 2: that library until the
// window holds its whole tree; 3: until the window answers a key pressed at its first paint.
void BM_StartUp(benchmark::State &state)
{
    static const char *const modes[] = {"empty", "library", "listed", "answers"};
    runStartUps(state, modes[state.range(0)]);
}

void BM_StartUp_Baseline(benchmark::State &state)
{
    runStartUps(state, "minimal");
}

BENCHMARK(BM_StartUp)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartUp_Baseline)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strncmp(argv[1], ChildFlag, std::strlen(ChildFlag)) == 0)
        return runChild(argv[1] + std::strlen(ChildFlag));
    g_self = "/proc/self/exe";
    char resolved[4096] = {};
    if (const ssize_t length = readlink("/proc/self/exe", resolved, sizeof resolved - 1); length > 0)
        g_self.assign(resolved, std::size_t(length));
    // Generate the inputs before timing: the library once, and an empty library folder.
    QDir().mkpath(bench::benchDataFolder() + QStringLiteral("/empty/Data"));
    (void)bench::benchLibraryRoot();
    return bench::runBenchmarks(argc, argv);
}
