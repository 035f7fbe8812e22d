/*
 * Tests how the desktop shell asks a file manager to show an item, and how it opens the containing
 * folder when that fails. The message tests inspect the D-Bus call without sending it. The others
 * start a private bus daemon, or use no bus at all, and record the folders that would have been
 * opened. Caller and fake service share the test's thread, so calls and replies move only while
 * the event loop runs inside qWaitFor.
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

namespace {

// Holds characters with a meaning in URLs or shells, such as the semicolon, quotes, hash and
// percent sign, to reveal missing or doubled escaping.
const QString OddFile = QStringLiteral("/lib/Data/my notes; a,b \"q\" 'x' #1 100%.txt");

TEST(ShowItemsCall, CarriesTheFileUrlUnchanged)
{
    const QDBusMessage call = ui::showItemsCall(OddFile);
    EXPECT_EQ(call.service(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/FileManager1"));
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.member(), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URLs and a startup id; the id is sent empty.
    ASSERT_EQ(call.arguments().size(), 2);
    const QStringList urls = call.arguments().at(0).toStringList();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QUrl(urls.first()).toLocalFile(), OddFile);
    EXPECT_EQ(call.arguments().at(1).toString(), QString());
}

// A name that is not UTF-8 reaches the file manager as its own bytes, percent-encoded, not as U+FFFD.
TEST(ShowItemsCall, CarriesTheRawBytesOfANameThatIsNotUtf8)
{
    // The lone surrogate DCFF stands for the raw byte FF, so the URL must hold %FF, while the
    // valid character beside it becomes its three UTF-8 bytes.
    const QString file = QStringLiteral("/lib/Data/bad") + QChar(0xDCFF) + QStringLiteral(" 字.txt");
    const QStringList urls = ui::showItemsCall(file).arguments().at(0).toStringList();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first(), QStringLiteral("file:///lib/Data/bad%FF%20%E5%AD%97.txt"));
}

// The fall-back to the folder is what the user gets whenever no file manager shows the item.
class FolderRecordingShell : public ui::DesktopShell {
public:
    using DesktopShell::DesktopShell;
    // Recording instead of calling the base class keeps the test from opening a real window.
    void openFolder(const QString &folder) override { folders << folder; }
    QStringList folders;
};

// A bus of this test's own, with no services but the ones the test registers.
class PrivateBus {
public:
    // A failure at any step leaves the address empty, which isRunning reports and the tests turn
    // into a skip.
    PrivateBus()
    {
        const QString config = m_dir.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(m_dir.path()) +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>");
        // Closing flushes the configuration to disk before the daemon reads it.
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address"});
        // The daemon prints its address once it listens, so the first line serves both as the
        // address and as the sign that it is ready.
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // Drops the named connections first, then waits for the killed daemon so that QProcess is not
    // destroyed while its process still runs.
    ~PrivateBus()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        // Qt keeps connections by name for the whole process, so each name is remembered for the
        // destructor and must be unique within a test.
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

TEST(DesktopShellLocate, AsksTheFileManagerAndFallsBackToTheFolder)
{
    // Declared first and so destroyed last, after the shell and the service that use its
    // connections.
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not be started";
    FakeFileManager fileManager;
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object is registered before the service name, so a caller that can see the name also
    // finds the object.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    FolderRecordingShell shell(bus.connect(QStringLiteral("shell")));
    shell.showInFileManager(OddFile);
    shell.showInFileManager(QStringLiteral("/lib/Data/Work/refuse.txt"));
    // Answers come back in order, so once the second has fallen back the first has been settled too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.folders.isEmpty(); }, 10000));
    // Only the second file's folder is listed, which shows that the first request succeeded
    // without a fall-back.
    EXPECT_EQ(shell.folders, QStringList{"/lib/Data/Work"});
    ASSERT_EQ(fileManager.shown.size(), 2);
    EXPECT_EQ(fileManager.shown.first().size(), 1);
    EXPECT_EQ(QUrl(fileManager.shown.first().first()).toLocalFile(), OddFile);
    EXPECT_EQ(fileManager.startupIds.first(), QString());
}

TEST(DesktopShellLocate, OpensTheFolderWhenNoFileManagerRuns)
{
    // Nobody owns the file manager's name on this bus, so the call itself comes back as an error.
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon could not be started";
    FolderRecordingShell shell(bus.connect(QStringLiteral("lonely")));
    shell.showInFileManager(QStringLiteral("/lib/Data/Work/plan.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.folders.isEmpty(); }, 10000));
    EXPECT_EQ(shell.folders, QStringList{"/lib/Data/Work"});
}

TEST(DesktopShellLocate, OpensTheFolderAtOnceWithoutABus)
{
    FolderRecordingShell shell(QDBusConnection(QStringLiteral("never connected")));
    shell.showInFileManager(QStringLiteral("/lib/Data/plan.txt"));
    // Checked without waiting: with no connection the fall-back happens inside the call.
    EXPECT_EQ(shell.folders, QStringList{"/lib/Data"});
}

} // namespace
