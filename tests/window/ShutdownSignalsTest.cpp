#include "WindowFixture.h"

#include "notes/AtomicReplace.h"
#include "ui/window/ShutdownSignals.h"

#include "support/Eventually.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

using ::PrintTo; // rows print by name

const QByteArray Mark = "\xEF\xBB\xBF";

void raiseSoon(int signalNumber, int afterMs = 0)
{
    QTimer::singleShot(afterMs, QCoreApplication::instance(), [signalNumber] { ::raise(signalNumber); });
}

// The event loop as main() runs it: its exit status, or -1 when it did not end within 20 s.
int runEventLoop()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    watchdog.start(20000);
    return QCoreApplication::exec();
}

// Keys that the window system has queued for the window and the program has not read yet, as X11 queues
// what the user typed while the program was busy.
void queueKeys(QWindow *window, const QString &text)
{
    for (const QChar character : text) {
        const int key = character.toUpper().unicode();
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyPress, key, Qt::NoModifier, QString(character));
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    }
}

// What the code under test writes to standard error while this lives.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        EXPECT_TRUE(m_file.open());
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

class ShutdownSignals : public WindowTest {
protected:
    void openNote(const QString &relative, const QByteArray &bytes)
    {
        writeFile(relative, bytes);
        openWindow();
        ui::closeOnShutdownSignals(*m_form);
        clickNode(relative);
        editor()->setFocus();
    }

    // The window as main() makes it: its boxes turn into lines on standard error once the program ends.
    void openNoteAsTheProgramDoes(const QString &relative, const QByteArray &bytes)
    {
        writeFile(relative, bytes);
        auto dialogs = std::make_shared<ui::DialogsUntilShutdown>(m_dialogs);
        ui::FormServices services;
        const QString dataRoot = root();
        services.dataRoot = [dataRoot] { return dataRoot; };
        services.dialogs = dialogs;
        services.shell = m_shell;
        m_form = std::make_unique<ui::TForm1>(std::move(services));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->libraryListed(); }));
        ui::closeOnShutdownSignals(*m_form, [dialogs] { dialogs->routeToStandardError(); });
        clickNode(relative);
        editor()->setFocus();
    }

    QStringList conflictCopies() const
    {
        return QDir(root()).entryList({QStringLiteral("a (冲突副本 *).txt")}, QDir::Files);
    }

    // Ends the window as main() does once the loop has ended: its destruction saves what is left.
    void endProgram() { m_form.reset(); }
};

struct SignalRow {
    const char *name;
    int number;
};

class EachShutdownSignal : public ShutdownSignals, public ::testing::WithParamInterface<SignalRow> {};

// A key still held down has changed the text, but no release has saved it: the end saves it all the same.
TEST_P(EachShutdownSignal, ClosesTheWindowEndsTheLoopWithZeroAndKeepsTheLastKey)
{
    openNote(QStringLiteral("a.txt"), Mark + "alpha");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Z);

    raiseSoon(GetParam().number);
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_FALSE(m_form->isVisible());
    endProgram();
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), Mark + "xyzalpha");
}

// Keys typed just before the signal, still queued when it arrives: every one lands in the note.
TEST_P(EachShutdownSignal, HandlesAndSavesTheKeysQueuedBeforeIt)
{
    openNote(QStringLiteral("a.txt"), Mark + "alpha");
    queueKeys(m_form->windowHandle(), QStringLiteral("queued"));
    ::raise(GetParam().number); // in the same turn: nothing above has been handled yet

    EXPECT_EQ(runEventLoop(), 0);
    endProgram();
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), Mark + "queuedalpha");
}

INSTANTIATE_TEST_SUITE_P(Window, EachShutdownSignal,
                         ::testing::Values(SignalRow{"SIGTERM", SIGTERM}, SignalRow{"SIGINT", SIGINT},
                                           SignalRow{"SIGHUP", SIGHUP}),
                         testsupport::RowName());

// Typing in a large note: a write runs in the background and later keys wait for it. A signal then must
// neither cut the write short nor drop the keys that came after its snapshot.
TEST_F(ShutdownSignals, KeepsTheWriteInFlightAndTheKeysAfterIt)
{
    const QByteArray body = QByteArray("0123456789abcdef\n").repeated(qsizetype(512) * 1024); // 8 MiB
    openNote(QStringLiteral("big.txt"), Mark + body);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("one"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" two"));

    raiseSoon(SIGTERM);
    EXPECT_EQ(runEventLoop(), 0);
    endProgram();
    const QByteArray written = readFile(QStringLiteral("big.txt"));
    EXPECT_EQ(written.size(), Mark.size() + 7 + body.size());
    EXPECT_TRUE(written == Mark + "one two" + body) << written.left(40).toStdString();
}

// A busy disk holds the write of a small note when the signal comes: the end waits for that write and for the
// one the keys typed meanwhile fold into.
TEST_F(ShutdownSignals, WaitsForTheWriteADiskHoldsAndForTheKeysAfterIt)
{
    openNote(QStringLiteral("a.txt"), Mark + "alpha");
    QSemaphore held, go;
    notes::AtomicReplace::setBeforeRenameHookForTesting([&](const QByteArray &) {
        held.release();
        EXPECT_TRUE(go.tryAcquire(1, 5000)) << "a write was held for good";
    });
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    ASSERT_TRUE(held.tryAcquire(1, 5000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yz"));

    raiseSoon(SIGTERM);
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), Mark + "alpha") << "still held when the loop ended";
    go.release(2);
    endProgram();
    notes::AtomicReplace::setBeforeRenameHookForTesting({});
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), Mark + "xyzalpha");
    EXPECT_EQ(held.available(), 1) << "one more write for the keys after the held one";
}

// A box waiting for an answer must not keep the program alive after a logout.
TEST_F(ShutdownSignals, EndsTheLoopAlsoWhileAModalBoxIsOpen)
{
    openNote(QStringLiteral("a.txt"), Mark + "alpha");
    bool boxEnded = false;
    QTimer::singleShot(0, m_form.get(), [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quillmere"), QStringLiteral("?"), QMessageBox::Ok,
                        m_form.get());
        raiseSoon(SIGTERM, 50);
        box.exec();
        boxEnded = true;
    });
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_TRUE(boxEnded);
}

// Another program changed the note while a key was still held down: the save at the end is refused. Nobody
// may be there to answer a box, so the text goes to a conflict copy, standard error says where, and the
// program ends.
TEST_F(ShutdownSignals, SaveRefusedAtTheEndKeepsTheTextInAConflictCopyAndSaysSoWithoutABox)
{
    openNoteAsTheProgramDoes(QStringLiteral("a.txt"), Mark + "alpha");
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Z);
    writeFile(QStringLiteral("a.txt"), Mark + "changed elsewhere");

    StandardErrorCapture standardError;
    raiseSoon(SIGTERM);
    EXPECT_EQ(runEventLoop(), 0);
    endProgram();
    const QString said = standardError.text();

    EXPECT_EQ(m_log, QStringList());
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), Mark + "changed elsewhere");
    const QStringList copies = conflictCopies();
    ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
    EXPECT_EQ(readFile(copies.front()), Mark + "zalpha");
    EXPECT_TRUE(said.contains(copies.front())) << said.toStdString();
}

// While the program runs, the same refusal is told in the error box.
TEST_F(ShutdownSignals, SaveRefusedWhileRunningStillShowsTheBox)
{
    openNoteAsTheProgramDoes(QStringLiteral("a.txt"), Mark + "alpha");
    writeFile(QStringLiteral("a.txt"), Mark + "changed elsewhere");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);

    ASSERT_EVENTUALLY_TRUE(m_log.size() == 1);
    EXPECT_TRUE(m_log.front().startsWith(QStringLiteral("error "))) << m_log.front().toStdString();
    EXPECT_EQ(conflictCopies().size(), 1);
}

// Once the window is gone, the signals do what they did before it existed.
TEST_F(ShutdownSignals, GivesTheSignalsBackWhenTheWindowIsGone)
{
    const int numbers[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int number : numbers)
        ::sigaction(number, &ignore, nullptr);

    openNote(QStringLiteral("a.txt"), Mark + "alpha");
    for (const int number : numbers) {
        struct sigaction now = {};
        ::sigaction(number, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_IGN) << number;
    }
    endProgram();
    for (const int number : numbers) {
        struct sigaction now = {};
        ::sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << number;
        ::signal(number, SIG_DFL);
    }
}

} // namespace
