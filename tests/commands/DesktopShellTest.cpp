/*
 * Checks how the desktop shell hands files, folders and URLs to other programs and when it reports
 * a failure. The D-Bus call is first examined as a message without being sent; then a private bus
 * carries it to a fake file manager while folder openings are recorded instead of launched. The
 * last table runs the plain shell with an empty PATH. Bus answers arrive through the event loop,
 * so tests waiting for one run it with qWaitFor, while those without a connection check right
 * after the call.
 */
#include "commands/FakeFileManager.h"

#include "ui/commands/Shell.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Spaces, quotes, ";" and "," trip code that splits or quotes a command line. In a URL an
// unencoded "#" would start a fragment and "%" an escape, cutting or changing the path.
const QString OddFile = QStringLiteral("/lib/Data/my notes; a,b \"q\" 'x' #1 100%.txt");

TEST(ShowItemsCall, CarriesTheFileUrlUnchanged)
{
    const QDBusMessage call = ui::showItemsCall(OddFile);
    EXPECT_EQ(call.service(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/FileManager1"));
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.member(), QStringLiteral("ShowItems"));
    ASSERT_EQ(call.arguments().size(), 2);
    const QStringList urls = call.arguments().at(0).toStringList();
    ASSERT_EQ(urls.size(), 1);
    // Comparing after decoding checks the path itself and leaves open which characters the URL
    // chose to escape.
    EXPECT_EQ(QUrl(urls.first()).toLocalFile(), OddFile);
    EXPECT_EQ(call.arguments().at(1).toString(), QString());
}

// A name that is not UTF-8 reaches the file manager as its own bytes, percent-encoded, not as U+FFFD.
TEST(ShowItemsCall, CarriesTheRawBytesOfANameThatIsNotUtf8)
{
    // 0xDCFF is a lone low surrogate standing for the raw byte 0xFF (0xDC00 + 0xFF), which no
    // valid UTF-8 text contains. It has to come out as %FF, while 字 is encoded as its three UTF-8
    // bytes E5 AD 97.
    const QString file = QStringLiteral("/lib/Data/bad") + QChar(0xDCFF) + QStringLiteral(" 字.txt");
    const QStringList urls = ui::showItemsCall(file).arguments().at(0).toStringList();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first(), QStringLiteral("file:///lib/Data/bad%FF%20%E5%AD%97.txt"));
}

// The fall-back to the folder is what the user gets whenever no file manager shows the item.
class FolderRecordingShell : public ui::DesktopShell {
public:
    using DesktopShell::DesktopShell;
    // A folder holding "refuse" cannot be opened either.
    void openFolder(const QString &folder, const ui::HandOffFailed &failed) override
    {
        // Recorded before the refusal, so a folder that fails to open is still listed.
        folders << folder;
        if (folder.contains(QStringLiteral("refuse")))
            failed();
    }
    QStringList folders;
};

// Counts the failure reports a hand-off gives.
struct FailureCount {
    int reports = 0;
    ui::HandOffFailed counter()
    {
        // The callback holds a pointer to this object, so the counter has to outlive any hand-off
        // whose answer is still to come.
        return [this] { ++reports; };
    }
};

// A bus of this test's own, with no services but the ones the test registers.
class PrivateBus {
public:
    // Starts a dbus-daemon and takes its address from the first line it prints. If a step fails
    // the address stays empty, isRunning() returns false and the tests skip instead of failing.
    PrivateBus()
    {
        const QString config = m_dir.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // The socket is placed in the temporary folder, away from the user's session bus. The
        // policy lets a client own any name, which the test needs to pose as
        // org.freedesktop.FileManager1.
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(m_dir.path())
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>");
        // Closing flushes the text to disk; the daemon reads the file as soon as it starts.
        file.close();
        // With --nofork the daemon stays the direct child of m_daemon, so the destructor's kill
        // reaches it.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address"});
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a process-wide list, so they are closed by name before the
        // daemon goes away.
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        // Waits for the process to end before QProcess and then the temporary folder are
        // destroyed.
        m_daemon.waitForFinished();
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        // A name already in use would return the existing connection, so callers pass a different
        // name for each connection.
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    // Declared before m_daemon and so destroyed after it: the folder holds the daemon's
    // configuration and socket.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

TEST(DesktopShellLocate, AsksTheFileManagerAndFallsBackToTheFolder)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not be started";
    FakeFileManager fileManager;
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object is registered before the service name, so nobody can find the name and call an
    // object that is not there yet.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // The shell gets a connection of its own, so its call travels through the daemon as it would
    // between two programs.
    FolderRecordingShell shell(bus.connect(QStringLiteral("shell")));
    FailureCount failures;
    shell.showInFileManager(OddFile, failures.counter());
    // The fake refuses this URL because it holds "refuse". The parent folder does not, so the
    // fall-back succeeds and no failure is counted.
    shell.showInFileManager(QStringLiteral("/lib/Data/Work/refuse.txt"), failures.counter());
    // Answers come back in order, so once the second has fallen back the first has been settled too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.folders.isEmpty(); }, 10000));
    // One entry only: the accepted first file must not open its folder as well.
    EXPECT_EQ(shell.folders, QStringList{"/lib/Data/Work"});
    EXPECT_EQ(failures.reports, 0); // the folder opened
    ASSERT_EQ(fileManager.shown.size(), 2);
    EXPECT_EQ(fileManager.shown.first().size(), 1);
    EXPECT_EQ(QUrl(fileManager.shown.first().first()).toLocalFile(), OddFile);
    EXPECT_EQ(fileManager.startupIds.first(), QString());
}

// The bus runs but nobody owns the file manager's name, so the call comes back as an error and the
// parent folder of plan.txt is opened.
TEST(DesktopShellLocate, OpensTheFolderWhenNoFileManagerRuns)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not be started";
    FolderRecordingShell shell(bus.connect(QStringLiteral("lonely")));
    shell.showInFileManager(QStringLiteral("/lib/Data/Work/plan.txt"), [] {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.folders.isEmpty(); }, 10000));
    EXPECT_EQ(shell.folders, QStringList{"/lib/Data/Work"});
}

// No file manager and a folder that cannot be opened either: the failure is reported once, when the bus has
// answered.
TEST(DesktopShellLocate, ReportsTheFailureWhenTheFolderCannotBeOpenedEither)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not be started";
    FolderRecordingShell shell(bus.connect(QStringLiteral("hopeless")));
    FailureCount failures;
    shell.showInFileManager(QStringLiteral("/lib/Data/refuse/plan.txt"), failures.counter());
    // No event loop has run since the call, so a report at this point would mean the shell did not
    // wait for the answer.
    EXPECT_EQ(failures.reports, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures.reports > 0; }, 10000));
    EXPECT_EQ(failures.reports, 1);
    EXPECT_EQ(shell.folders, QStringList{"/lib/Data/refuse"});
}

// A connection that was never made cannot give an answer to wait for, so the fall-back happens
// inside the call. Both folders are tried, and just the second one, holding "refuse", adds a
// report.
TEST(DesktopShellLocate, OpensTheFolderAtOnceWithoutABus)
{
    FolderRecordingShell shell(QDBusConnection(QStringLiteral("never connected")));
    FailureCount failures;
    shell.showInFileManager(QStringLiteral("/lib/Data/plan.txt"), failures.counter());
    shell.showInFileManager(QStringLiteral("/lib/Data/refuse/plan.txt"), failures.counter());
    EXPECT_EQ(shell.folders, (QStringList{"/lib/Data", "/lib/Data/refuse"}));
    EXPECT_EQ(failures.reports, 1);
}

// A desktop without xdg-open (package xdg-utils) and without a browser: every hand-off of the real shell
// reports that nothing could be started, whichever way it launches.
struct LaunchCase {
    const char *name;
    std::function<void(ui::DesktopShell &, const ui::HandOffFailed &)> handOff;
};

// gtest finds this overload by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const LaunchCase &row, std::ostream *out)
{
    *out << row.name;
}

class NothingToStart : public testing::TestWithParam<LaunchCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_emptyBin.isValid());
        for (const char *name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
            // The value is saved before the variable is cleared; the names are string literals, so
            // keeping their pointers is enough.
            m_saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
        // PATH points to an empty folder instead of staying unset, because a program lookup may
        // use a built-in default path when PATH is missing.
        qputenv("PATH", QFile::encodeName(m_emptyBin.path()));
    }
    void TearDown() override
    {
        for (const auto &[name, value] : m_saved) {
            // qgetenv returns a null array for a variable that was not set, distinct from an empty
            // one, so unset variables end up unset again and not as empty strings.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    QTemporaryDir m_emptyBin;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

TEST_P(NothingToStart, ReportsTheFailureOnce)
{
    ui::DesktopShell shell(QDBusConnection(QStringLiteral("never connected")));
    FailureCount failures;
    GetParam().handOff(shell, failures.counter());
    // Checked without running the event loop: with no bus and no program to start, the report has
    // to come before the hand-off returns.
    EXPECT_EQ(failures.reports, 1);
}

// The file manager row covers two steps in one call: without a bus it falls back to the folder,
// which cannot be opened either, and still one report is expected.
const LaunchCase launchCases[] = {
    {"folder",
     [](ui::DesktopShell &shell, const ui::HandOffFailed &failed) { shell.openFolder(QDir::tempPath(), failed); }},
    {"text_editor",
     [](ui::DesktopShell &shell, const ui::HandOffFailed &failed) { shell.openInTextEditor(OddFile, failed); }},
    {"text_editor_name_not_utf8",
     [](ui::DesktopShell &shell, const ui::HandOffFailed &failed) {
         shell.openInTextEditor(QStringLiteral("/lib/Data/bad") + QChar(0xDCFF) + QStringLiteral(".txt"), failed);
     }},
    {"file_manager_without_bus",
     [](ui::DesktopShell &shell, const ui::HandOffFailed &failed) { shell.showInFileManager(OddFile, failed); }},
    {"browser",
     [](ui::DesktopShell &shell, const ui::HandOffFailed &failed) {
         shell.openUrl(QUrl(QStringLiteral("http://www.quillmere.app/?v=quillmereApp1.02")), failed);
     }},
};

// The names are passed on unchanged, so a row's name may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, NothingToStart, testing::ValuesIn(launchCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
