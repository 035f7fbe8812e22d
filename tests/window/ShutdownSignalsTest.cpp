#include "WindowFixture.h"

#include "ui/window/ShutdownSignals.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <csignal>

namespace {

using ::PrintTo; // rows print by name

const QByteArray Mark = "\xEF\xBB\xBF";

void raiseSoon(int signalNumber, int afterMs = 0)
{
    QTimer::singleShot(afterMs, [signalNumber] { ::raise(signalNumber); });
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

INSTANTIATE_TEST_SUITE_P(Window, EachShutdownSignal,
                         ::testing::Values(SignalRow{"SIGTERM", SIGTERM}, SignalRow{"SIGINT", SIGINT},
                                           SignalRow{"SIGHUP", SIGHUP}),
                         testsupport::RowName());

// Typing in a large note: a write runs in the background and later keys wait for it. A signal then must
// neither cut the write short nor drop the keys that came after its snapshot.
TEST_F(ShutdownSignals, KeepsTheWriteInFlightAndTheKeysAfterIt)
{
    const QByteArray body = QByteArray("0123456789abcdef\n").repeated(512 * 1024); // 8 MiB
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

// A box waiting for an answer must not keep the program alive after a logout.
TEST_F(ShutdownSignals, EndsTheLoopAlsoWhileAModalBoxIsOpen)
{
    openNote(QStringLiteral("a.txt"), Mark + "alpha");
    bool boxEnded = false;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quillmere"), QStringLiteral("?"),
                        QMessageBox::Ok, m_form.get());
        raiseSoon(SIGTERM, 50);
        box.exec();
        boxEnded = true;
    });
    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_TRUE(boxEnded);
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
