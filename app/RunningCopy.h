#pragma once

#include "library/LibraryLock.h"

#include <QLocalServer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLocalSocket;

namespace ui {
class Dialogs;
}

// A later start on a library that a running copy holds asks that copy to bring its window to the front, and
// ends. They meet on a local socket in the user's own folder (the one that holds the per-user lock), named
// after the user and the library folder's device and inode, so two paths to one library meet. A copy of
// another user, or one whose window is on another display, cannot be raised: the later start says so
// in a box instead.

inline constexpr QStringView LibraryOpenElsewhereText = u"该笔记库已在另一个Quillmere中打开";

// The socket's path in privateFolder for the library folder identified by folder.
QString meetingPath(const QString &privateFolder, const library::FolderIdentity &folder);

// The display this process shows its windows on: its platform and the display it names.
QString thisDisplay();

// In the copy that holds the library, right after taking it: listening sockets at the meeting paths of
// folders in privateFolder (a socket left there by a copy that was killed is replaced). Written with the C
// library because QLocalServer can only listen once the application object exists, which takes a while to
// make: a second click on the program's icon in that time would find the library held and nobody to ask.
// Connections wait in the sockets' queues until the RaiseServer takes them. Failures go to standard error.
std::vector<base::UniqueFd> listenForLaterStarts(const QString &privateFolder,
                                                 const std::vector<library::FolderIdentity> &folders);

// Answers each request on sockets by raising the window, when the request comes from the same display.
// Needs the application object; before the window exists, requests are answered as raised: the window
// comes up in front by itself.
class RaiseServer : public QObject {
    Q_OBJECT
public:
    explicit RaiseServer(std::vector<base::UniqueFd> sockets, QObject *parent = nullptr);
    void setWindow(QWidget *window) { m_window = window; }

signals:
    void raised(); // a request was answered by raising the window

private:
    void answer(QLocalSocket *request);

    std::vector<std::unique_ptr<QLocalServer>> m_servers;
    QPointer<QWidget> m_window;
};

enum class RaiseOutcome { Raised, Unreachable };

// In the later copy: asks the copy that holds the library folder to raise its window.
RaiseOutcome askToRaise(const QString &privateFolder, const library::FolderIdentity &folder);

// The later copy's whole work: the running window comes to the front, or, where it cannot be reached, the
// plain message box says the library is open elsewhere (and standard error too).
void handOffToRunningCopy(const QString &privateFolder, const library::FolderIdentity &folder, ui::Dialogs &dialogs);

// Restored when minimised (maximised again if it was), raised and activated, with a box it shows on top.
void bringToFront(QWidget &window);
