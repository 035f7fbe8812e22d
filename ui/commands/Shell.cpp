#include "ui/commands/Shell.h"

#include "library/LibraryRoot.h"

#include "base/FileNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QProcess>

#include <algorithm>

namespace ui {
namespace {

constexpr QStringView FileManagerService = u"org.freedesktop.FileManager1";
// Long enough for a file manager that has to be started first; after it the folder is opened instead.
constexpr int ShowItemsTimeoutMs = 10000;

// The file URL of path as text, built from the path's bytes: a name that is not UTF-8 reaches the other
// program as its own bytes, percent-encoded. QUrl cannot carry them: it turns such a byte into U+FFFD.
QString fileUrlText(const QString &path)
{
    return QStringLiteral("file://") + QString::fromLatin1(base::encodeFileName(path).toPercentEncoding("/"));
}

bool holdsRawBytes(const QString &path)
{
    return std::any_of(path.begin(), path.end(), [](QChar c) { return base::isEscapedByte(c.unicode()); });
}

// The desktop's default application for the file or folder at path; false when no launcher could be started
// (on this desktop, xdg-open of the package xdg-utils is missing).
bool openWithDefaultApplication(const QString &path)
{
    if (!holdsRawBytes(path))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // What QDesktopServices runs on this desktop, given the URL as text so that no byte is lost.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {fileUrlText(path)});
}

QString folderOf(const QString &file)
{
    const QString folder = library::folderPart(file);
    return folder.size() > 1 && folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

} // namespace

QDBusMessage showItemsCall(const QString &file)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(FileManagerService.toString(), QStringLiteral("/org/freedesktop/FileManager1"),
                                       FileManagerService.toString(), QStringLiteral("ShowItems"));
    call << QStringList{fileUrlText(file)} << QString();
    return call;
}

DesktopShell::DesktopShell()
    : DesktopShell(QDBusConnection::sessionBus())
{}

DesktopShell::DesktopShell(const QDBusConnection &bus)
    : m_bus(bus)
{}

void DesktopShell::openFolder(const QString &folder, const HandOffFailed &failed)
{
    if (!openWithDefaultApplication(folder))
        failed();
}

void DesktopShell::showInFileManager(const QString &file, const HandOffFailed &failed)
{
    if (!m_bus.isConnected()) {
        openFolder(folderOf(file), failed);
        return;
    }
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(showItemsCall(file), ShowItemsTimeoutMs), &m_pendingCalls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pendingCalls,
                     [this, file, failed](QDBusPendingCallWatcher *call) {
                         if (call->isError())
                             openFolder(folderOf(file), failed);
                         call->deleteLater();
                     });
}

// A note is plain text: the desktop's default application for it is its default text editor.
void DesktopShell::openInTextEditor(const QString &file, const HandOffFailed &failed)
{
    if (!openWithDefaultApplication(file))
        failed();
}

void DesktopShell::openUrl(const QUrl &url, const HandOffFailed &failed)
{
    if (!QDesktopServices::openUrl(url))
        failed();
}

} // namespace ui
