#include "ui/commands/Commands.h"

namespace ui {

void openFolder(const CommandContext &c)
{
    if (!c.currentPath.isEmpty())
        c.shell.openFolder(c.currentPath);
}

void locateNote(const CommandContext &c)
{
    if (!c.currentPath.isEmpty())
        c.shell.showInFileManager(c.currentPath);
}

void openInTextEditor(const CommandContext &c)
{
    // Only these two spellings qualify; a mixed case such as ".Txt" does nothing.
    if (c.currentPath.endsWith(u".txt") || c.currentPath.endsWith(u".TXT"))
        c.shell.openInTextEditor(c.currentPath);
}

QUrl updatePageUrl(const QString &appId, const QString &version)
{
    return QUrl(QStringLiteral("http://") + UpdateHost.toString() + QStringLiteral("/?v=") + appId + version,
                QUrl::TolerantMode);
}

void openUpdatePage(Dialogs &dialogs, Shell &shell, const QString &appId, const QString &version)
{
    dialogs.message(MakerContact.toString());
    shell.openUrl(updatePageUrl(appId, version));
}

} // namespace ui
