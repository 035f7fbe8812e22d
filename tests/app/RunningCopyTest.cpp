#include "RealProgram.h"
#include "support/Printers.h"

#include "app/RunningCopy.h"
#include "library/LibraryLock.h"
#include "support/Doubles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QWidget>

#include <functional>

#include <poll.h>

namespace {

using testsupport::PrintTo;

using library::LibraryLock;
using Outcome = LibraryLock::Outcome;

const QByteArray NoteBytes = "\xEF\xBB\xBF"
                             "alpha\r\n";

// Every entry of a folder with its size and modification time, to show that nothing was written.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        entries << QStringLiteral("%1 %2 %3")
                       .arg(entry.filePath())
                       .arg(entry.size())
                       .arg(entry.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

class RunningCopy : public RealProgram {
public:
    // For the rows of the tables below.
    std::unique_ptr<QProcess> startAgain() { return start(); }
    // Another program folder whose library is a link to ours.
    std::unique_ptr<QProcess> startLinkedProgram(const QTemporaryDir &folder)
    {
        return start(environment(), installLinkedProgram(folder));
    }
    QString installLinkedProgram(const QTemporaryDir &folder) const
    {
        EXPECT_TRUE(QFile::link(library(), folder.path() + QStringLiteral("/Data")));
        return installProgram(folder.path());
    }
    QString runtime() const { return m_runtime.path(); }
    QString dataRoot() const { return library() + QStringLiteral("/"); }

protected:
    void makeLibrary() const
    {
        ASSERT_TRUE(QDir().mkpath(library()));
        QFile note(library() + QStringLiteral("/a.txt"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(NoteBytes);
    }
};

// A later start on the library the first copy holds: it reaches the first (or it would wait in its box)
// and ends with 0, and the library keeps every byte and time.
struct LaterStart {
    const char *name;
    std::function<std::unique_ptr<QProcess>(RunningCopy &test, QTemporaryDir &other)> start;
    bool libraryBeforeTheFirst = true; // false: the first copy starts without one, which is made afterwards
};

class LaterStartOnTheLibrary : public RunningCopy, public ::testing::WithParamInterface<LaterStart> {};

TEST_P(LaterStartOnTheLibrary, ReachesTheFirstEndsWithZeroAndWritesNothing)
{
    if (GetParam().libraryBeforeTheFirst)
        makeLibrary();
    auto first = start();
    ASSERT_TRUE(waitUntilRunning(*first));
    if (!GetParam().libraryBeforeTheFirst)
        makeLibrary();
    const QStringList before = snapshot(library());

    QTemporaryDir other;
    auto second = GetParam().start(*this, other);
    expectEndsWithZero(*second);
    EXPECT_EQ(snapshot(library()), before);
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

INSTANTIATE_TEST_SUITE_P(
    App, LaterStartOnTheLibrary,
    ::testing::Values(
        LaterStart{"same_program_folder", [](RunningCopy &test, QTemporaryDir &) { return test.startAgain(); }},
        LaterStart{"program_folder_linking_the_library",
                   [](RunningCopy &test, QTemporaryDir &other) { return test.startLinkedProgram(other); }},
        LaterStart{"library_made_after_the_first_started",
                   [](RunningCopy &test, QTemporaryDir &) { return test.startAgain(); }, false}),
    testsupport::RowName());

// A copy killed outright leaves its socket behind; the next copy must still be reachable.
TEST_F(RunningCopy, IsReachedAlsoAfterACopyWasKilled)
{
    makeLibrary();
    auto killed = start();
    ASSERT_TRUE(waitUntilRunning(*killed));
    stop(*killed);

    auto first = start();
    ASSERT_TRUE(waitUntilRunning(*first));
    auto second = start();
    expectEndsWithZero(*second);
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

// Another runtime folder (a start over ssh, or after `su`) still meets the library lock. The first copy
// cannot be reached from there, so the later one waits in its box, writing nothing; a logout ends it with 0.
TEST_F(RunningCopy, LaterStartWithAnotherRuntimeFolderWaitsInItsBoxAndWritesNothing)
{
    makeLibrary();
    auto first = start();
    ASSERT_TRUE(waitUntilRunning(*first));
    const QStringList before = snapshot(library());

    QTemporaryDir otherRuntime;
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    auto second = start(environment);
    ASSERT_TRUE(waitUntilRunning(*second));
    QString said;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        said += QString::fromLocal8Bit(second->readAllStandardError());
        return said.contains(LibraryOpenElsewhereText);
    })) << said.toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(second->processId()), SIGTERM), 0);
    expectEndsWithZero(*second);
    EXPECT_EQ(snapshot(library()), before);
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

// This process plays the later start, beside a real first copy: what it would show is recorded.
struct Reach {
    const char *name;
    // Gives the folder where this copy looks for the first one, and the library path it locks.
    std::function<std::pair<QString, QString>(RunningCopy &test, QTemporaryDir &other)> arrange;
    bool reached;
};

class LaterStartHere : public RunningCopy, public ::testing::WithParamInterface<Reach> {};

TEST_P(LaterStartHere, IsRefusedTheLibraryAndRaisesTheFirstOrShowsTheBox)
{
    makeLibrary();
    auto first = start();
    ASSERT_TRUE(waitUntilRunning(*first));
    const QByteArray display = qgetenv("DISPLAY");
    QTemporaryDir other;
    const auto [privateFolder, dataRoot] = GetParam().arrange(*this, other);

    LibraryLock lock;
    ASSERT_EQ(lock.acquire(dataRoot), Outcome::HeldByAnotherCopy);
    QStringList log;
    testsupport::ScriptedDialogs dialogs(log);
    handOffToRunningCopy(privateFolder, lock.meetingFolders().front(), dialogs);
    qputenv("DISPLAY", display);

    const QStringList box = {QStringLiteral("message ") + LibraryOpenElsewhereText.toString()};
    EXPECT_EQ(log, GetParam().reached ? QStringList() : box);
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

INSTANTIATE_TEST_SUITE_P(
    App, LaterStartHere,
    ::testing::Values(
        Reach{"same_session",
              [](RunningCopy &test, QTemporaryDir &) { return std::pair(test.runtime(), test.dataRoot()); }, true},
        Reach{"program_folder_linking_the_library",
              [](RunningCopy &test, QTemporaryDir &other) {
                  test.installLinkedProgram(other);
                  return std::pair(test.runtime(), other.path() + QStringLiteral("/Data/"));
              },
              true},
        Reach{"another_runtime_folder",
              [](RunningCopy &test, QTemporaryDir &other) { return std::pair(other.path(), test.dataRoot()); }, false},
        Reach{"no_folder_of_the_users_own",
              [](RunningCopy &test, QTemporaryDir &) { return std::pair(QString(), test.dataRoot()); }, false},
        // The first copy's window is on another display: raising it would show nothing here.
        Reach{"another_display",
              [](RunningCopy &test, QTemporaryDir &) {
                  qputenv("DISPLAY", ":97");
                  return std::pair(test.runtime(), test.dataRoot());
              },
              false}),
    testsupport::RowName());

// This process plays the first copy with a real window; the later start is the real program.
struct WindowBefore {
    const char *name;
    std::function<void(QWidget &window)> arrange; // another window is active then
    Qt::WindowStates expected;                    // of the window once raised
};

class RaisedWindow : public RunningCopy, public ::testing::WithParamInterface<WindowBefore> {};

TEST_P(RaisedWindow, ComesToTheFrontRestoredAndActive)
{
    makeLibrary();
    LibraryLock lock;
    ASSERT_EQ(lock.acquire(library() + QStringLiteral("/")), Outcome::Acquired);
    QWidget window;
    QWidget otherWindow;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    GetParam().arrange(window);
    otherWindow.show();
    otherWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
    ASSERT_FALSE(window.isActiveWindow());

    RaiseServer server(listenForLaterStarts(m_runtime.path(), lock.meetingFolders()));
    server.setWindow(&window);
    QSignalSpy raised(&server, &RaiseServer::raised);
    auto second = start();
    // The later start waits for our answer: this loop keeps running while it does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(window.windowState() & ~Qt::WindowActive, GetParam().expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }));
}

INSTANTIATE_TEST_SUITE_P(App, RaisedWindow,
                         ::testing::Values(WindowBefore{"minimised", [](QWidget &window) { window.showMinimized(); },
                                                        Qt::WindowNoState},
                                           WindowBefore{"minimised_from_maximised",
                                                        [](QWidget &window) {
                                                            window.showMaximized();
                                                            window.showMinimized();
                                                        },
                                                        Qt::WindowMaximized},
                                           WindowBefore{"behind_another_window", [](QWidget &) {}, Qt::WindowNoState}),
                         testsupport::RowName());

// A second click on the program's icon while the first copy still makes its application object: the first
// holds the library and listens, but cannot answer yet. The later start waits for it.
TEST_F(RunningCopy, StartWhileTheFirstIsStillStartingIsAnsweredOnceItCan)
{
    makeLibrary();
    LibraryLock lock;
    ASSERT_EQ(lock.acquire(dataRoot()), Outcome::Acquired);
    std::vector<base::UniqueFd> sockets = listenForLaterStarts(runtime(), lock.meetingFolders());
    ASSERT_EQ(sockets.size(), 2u); // the library, and the folder that holds it

    auto second = start();
    const auto asking = [&] {
        pollfd pending = {sockets.front().get(), POLLIN, 0}; // the library's: where the later start asks
        return ::poll(&pending, 1, 0) == 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(asking, 20000));
    EXPECT_EQ(second->state(), QProcess::Running);

    RaiseServer server(std::move(sockets));
    QSignalSpy raised(&server, &RaiseServer::raised);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(raised.count(), 1);
}

} // namespace
