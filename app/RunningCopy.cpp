#include "app/RunningCopy.h"

#include "ui/commands/Dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include "base/FileMessages.h"
#include "base/FileNames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 2000;
constexpr int ConnectRetryMs = 50;
// The running copy answers from its event loop; a long scan still lets it through between folders.
constexpr int ReplyTimeoutMs = 10000;
// One line each way: the request names the display the later copy shows its windows on.
constexpr char RaiseRequest[] = "raise ";
constexpr char RaisedReply[] = "raised\n";
constexpr char ElsewhereReply[] = "elsewhere\n";

// X11 names one display as ":0" or ":0.0"; the screen does not matter for whose window it is.
QString withoutScreen(QString display)
{
    const qsizetype colon = display.lastIndexOf(u':');
    const qsizetype dot = display.lastIndexOf(u'.');
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    return display;
}

} // namespace

QString meetingPath(const QString &privateFolder, const library::FolderIdentity &folder)
{
    return QStringLiteral("%1/Quillmere-%2-%3-%4.socket")
        .arg(privateFolder)
        .arg(::geteuid())
        .arg(quint64(folder.device), 0, 16)
        .arg(quint64(folder.inode), 0, 16);
}

QString thisDisplay()
{
    const QString platform = QGuiApplication::platformName();
    const QString display = platform == u"wayland"
                                ? qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"))
                                : withoutScreen(qEnvironmentVariable("DISPLAY"));
    return platform + u' ' + display;
}

std::vector<base::UniqueFd> listenForLaterStarts(const QString &privateFolder,
                                                 const std::vector<library::FolderIdentity> &folders)
{
    std::vector<base::UniqueFd> sockets;
    if (privateFolder.isEmpty())
        return sockets;
    for (const library::FolderIdentity &folder : folders) {
        const QString path = meetingPath(privateFolder, folder);
        const QByteArray name = base::encodeFileName(path);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (std::size_t(name.size()) >= sizeof address.sun_path) {
            std::fprintf(stderr, "Quillmere: %s: %s\n", name.constData(),
                         qPrintable(base::systemErrorText(ENAMETOOLONG)));
            continue;
        }
        std::memcpy(address.sun_path, name.constData(), name.size() + 1);
        base::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // We hold the library, so a socket already there was left by a copy that ended without removing it.
        // Mostly there is none; one that cannot be removed fails the bind below, which says why.
        (void)::unlink(name.constData());
        if (!socket.valid() || ::bind(socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(socket.get(), SOMAXCONN) != 0) {
            std::fprintf(stderr, "Quillmere: %s: %s\n", name.constData(), qPrintable(base::systemErrorText(errno)));
            continue;
        }
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

RaiseServer::RaiseServer(std::vector<base::UniqueFd> sockets, QObject *parent)
    : QObject(parent)
{
    for (base::UniqueFd &socket : sockets) {
        auto server = std::make_unique<QLocalServer>();
        if (!server->listen(qintptr(socket.get())))
            continue;
        socket.release();
        QLocalServer *listening = server.get();
        connect(listening, &QLocalServer::newConnection, this, [this, listening] {
            while (QLocalSocket *request = listening->nextPendingConnection()) {
                connect(request, &QLocalSocket::disconnected, request, &QObject::deleteLater);
                connect(request, &QLocalSocket::readyRead, this, [this, request] { answer(request); });
            }
        });
        m_servers.push_back(std::move(server));
    }
}

void RaiseServer::answer(QLocalSocket *request)
{
    if (!request->canReadLine())
        return;
    QByteArray line = request->readLine();
    line.chop(1); // the line's end
    const bool sameDisplay =
        line.startsWith(RaiseRequest) && QString::fromUtf8(line.mid(qsizetype(qstrlen(RaiseRequest)))) == thisDisplay();
    if (sameDisplay && m_window)
        bringToFront(*m_window);
    // Without a window yet the copy is still starting: its window comes up in front by itself.
    request->write(sameDisplay ? RaisedReply : ElsewhereReply);
    request->disconnectFromServer();
    if (sameDisplay)
        emit raised();
}

RaiseOutcome askToRaise(const QString &privateFolder, const library::FolderIdentity &folder)
{
    if (privateFolder.isEmpty())
        return RaiseOutcome::Unreachable;
    // The holder listens a few system calls after it takes the library: a start in that moment tries again.
    QLocalSocket socket;
    const QDeadlineTimer deadline(ConnectTimeoutMs);
    for (;;) {
        socket.connectToServer(meetingPath(privateFolder, folder));
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return RaiseOutcome::Unreachable;
        QThread::msleep(ConnectRetryMs);
    }
    socket.write(RaiseRequest + thisDisplay().toUtf8() + '\n');
    if (!socket.waitForBytesWritten(ConnectTimeoutMs))
        return RaiseOutcome::Unreachable;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ReplyTimeoutMs))
            return RaiseOutcome::Unreachable;
    }
    return socket.readLine() == RaisedReply ? RaiseOutcome::Raised : RaiseOutcome::Unreachable;
}

void handOffToRunningCopy(const QString &privateFolder, const library::FolderIdentity &folder, ui::Dialogs &dialogs)
{
    if (askToRaise(privateFolder, folder) == RaiseOutcome::Raised)
        return;
    // Also for a terminal that started us: over ssh the box may show where no one looks.
    std::fprintf(stderr, "Quillmere: %s\n", LibraryOpenElsewhereText.toString().toLocal8Bit().constData());
    dialogs.message(LibraryOpenElsewhereText.toString());
}

void bringToFront(QWidget &window)
{
    if (window.isMinimized())
        window.isMaximized() ? window.showMaximized() : window.showNormal();
    window.raise();
    window.activateWindow();
    if (QWidget *box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
}
