#include "ui/window/ShutdownSignals.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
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
    ShutdownSignals(QWidget &window, const int ends[2], std::function<void()> beforeClosing)
        : QObject(&window)
        , m_window(window)
        , m_beforeClosing(std::move(beforeClosing))
        , m_readEnd(ends[0])
        , m_writeEnd(ends[1])
        , m_notifier(m_readEnd, QSocketNotifier::Read, this)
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
        // A pipe of wake-up bytes: nothing to lose when closing it fails.
        (void)::close(m_readEnd);
        (void)::close(m_writeEnd);
    }

private:
    void closeWindow()
    {
        char bytes[64];
        while (::read(m_readEnd, bytes, sizeof bytes) > 0) {}
        if (m_closing)
            return; // a second signal while the input before the first is handled
        m_closing = true;
        if (m_beforeClosing)
            m_beforeClosing();
        handleInputAlreadyQueued();
        m_window.close();
        // Also ends the event loop of a modal box, which would otherwise keep the program alive.
        QCoreApplication::exit(0);
    }

    // The event loop reads this socket before it hands out what the window system queued in the same turn
    // (X11 and the offscreen platform alike): keys typed just before the signal would otherwise reach a
    // closed window, or none. One pass delivers them, and the events they post in turn, such as the saves.
    static void handleInputAlreadyQueued()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }

    QWidget &m_window;
    std::function<void()> m_beforeClosing;
    bool m_closing = false;
    int m_readEnd;
    int m_writeEnd;
    QSocketNotifier m_notifier;
    struct sigaction m_previous[std::size(ShutdownSignalNumbers)] = {};
};

} // namespace

void closeOnShutdownSignals(QWidget &window, std::function<void()> beforeClosing)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        qWarning("Quillmere: no socket for shutdown signals (%s); they end the program at once", strerror(errno));
        return;
    }
    new ShutdownSignals(window, ends, std::move(beforeClosing));
}

DialogsUntilShutdown::DialogsUntilShutdown(std::shared_ptr<Dialogs> boxes)
    : m_boxes(boxes ? std::move(boxes) : std::make_shared<WidgetDialogs>(nullptr))
{
    // After the loop, the window's destruction saves the newest text; a refusal must not open a box then.
    // This is no QObject: the destructor ends the connection.
    QCoreApplication *app = QCoreApplication::instance();
    m_loopEnded = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { routeToStandardError(); });
}

DialogsUntilShutdown::~DialogsUntilShutdown()
{
    QObject::disconnect(m_loopEnded);
}

QString DialogsUntilShutdown::askText(const QString &caption, const QString &prompt, const QString &preset)
{
    return m_ended ? preset : m_boxes->askText(caption, prompt, preset);
}

void DialogsUntilShutdown::message(const QString &text)
{
    if (!m_ended)
        return m_boxes->message(text);
    std::fprintf(stderr, "Quillmere: %s\n", text.toLocal8Bit().constData());
}

bool DialogsUntilShutdown::confirm(const QString &question)
{
    return !m_ended && m_boxes->confirm(question);
}

void DialogsUntilShutdown::error(const QString &text)
{
    if (!m_ended)
        return m_boxes->error(text);
    std::fprintf(stderr, "Quillmere: %s\n", errorBoxText(text).toLocal8Bit().constData());
}

void DialogsUntilShutdown::errorWhileTyping(const QString &text)
{
    if (!m_ended)
        return m_boxes->errorWhileTyping(text);
    error(text);
}

} // namespace ui
