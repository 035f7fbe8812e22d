#include "ui/window/ShutdownSignals.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace ui {
namespace {

constexpr int ShutdownSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// The socket end the handlers write to; -1 while no window listens. An atomic int is lock-free, so reading
// it is safe inside a handler.
std::atomic<int> g_signalWriteEnd{-1};

extern "C" void noteShutdownSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Non-blocking: a flood of signals fills the socket and the rest are dropped, which changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_signalWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

class ShutdownSignals final : public QObject {
public:
    ShutdownSignals(QWidget &window, const int ends[2])
        : QObject(&window), m_window(window), m_readEnd(ends[0]), m_writeEnd(ends[1]),
          m_notifier(m_readEnd, QSocketNotifier::Read, this)
    {
        g_signalWriteEnd.store(m_writeEnd);
        struct sigaction action = {};
        action.sa_handler = noteShutdownSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(ShutdownSignalNumbers); ++i)
            ::sigaction(ShutdownSignalNumbers[i], &action, &m_previous[i]);
        connect(&m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::closeWindow);
    }

    ~ShutdownSignals() override
    {
        for (std::size_t i = 0; i < std::size(ShutdownSignalNumbers); ++i)
            ::sigaction(ShutdownSignalNumbers[i], &m_previous[i], nullptr);
        g_signalWriteEnd.store(-1);
        m_notifier.setEnabled(false);
        ::close(m_readEnd);
        ::close(m_writeEnd);
    }

private:
    void closeWindow()
    {
        char bytes[64];
        while (::read(m_readEnd, bytes, sizeof bytes) > 0) {
        }
        m_window.close();
        // Also ends the event loop of a modal box, which would otherwise keep the program alive.
        QCoreApplication::exit(0);
    }

    QWidget &m_window;
    int m_readEnd;
    int m_writeEnd;
    QSocketNotifier m_notifier;
    struct sigaction m_previous[std::size(ShutdownSignalNumbers)] = {};
};

} // namespace

void closeOnShutdownSignals(QWidget &window)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        qWarning("Quillmere: no socket for shutdown signals (%s); they end the program at once", strerror(errno));
        return;
    }
    new ShutdownSignals(window, ends);
}

} // namespace ui
