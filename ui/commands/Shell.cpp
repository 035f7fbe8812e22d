#include "ui/commands/Shell.h"

#include "library/LibraryRoot.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

namespace ui {
namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
// Long enough for a file manager that has to be started first; after it the folder is opened instead.
constexpr int ShowItemsTimeoutMs = 10000;

QUrl fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

QString folderOf(const QString &file)
{
    const QString folder = library::folderPart(file);
    return folder.size() > 1 && folder.endsWith(u'/') ? folder.chopped(1) : folder;
}

} // namespace

QDBusMessage showItemsCall(const QString &file)
{
    QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       FileManagerService, QStringLiteral("ShowItems"));
    call << QStringList{fileUrl(file).toString(QUrl::FullyEncoded)} << QString();
    return call;
}

DesktopShell::DesktopShell() : DesktopShell(QDBusConnection::sessionBus()) {}

DesktopShell::DesktopShell(const QDBusConnection &bus) : m_bus(bus) {}

void DesktopShell::openFolder(const QString &folder)
{
    QDesktopServices::openUrl(fileUrl(folder));
}

void DesktopShell::showInFileManager(const QString &file)
{
    if (!m_bus.isConnected()) {
        openFolder(folderOf(file));
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(showItemsCall(file), ShowItemsTimeoutMs),
                                                &m_pendingCalls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pendingCalls,
                     [this, file](QDBusPendingCallWatcher *call) {
                         if (call->isError())
                             openFolder(folderOf(file));
                         call->deleteLater();
                     });
}

// A note is plain text: the desktop's default application for it is its default text editor.
void DesktopShell::openInTextEditor(const QString &file)
{
    QDesktopServices::openUrl(fileUrl(file));
}

void DesktopShell::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace ui
