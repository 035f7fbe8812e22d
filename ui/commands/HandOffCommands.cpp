#include "ui/commands/Commands.h"

#include "base/FileMessages.h"
#include "base/FileNames.h"

#include <cerrno>
#include <climits>

namespace ui {
namespace {

// The program itself reaches a note deeper than PATH_MAX through its folders one by one, but another program
// is handed the whole path, which the kernel refuses: say so instead of handing off in vain.
bool canHandOff(const CommandContext &c)
{
    if (base::encodeFileName(c.currentPath).size() < PATH_MAX)
        return true;
    c.dialogs.error(base::cannotOpenFile(base::shownFileName(c.currentPath),
                                         QStringLiteral("%1: other programs cannot open a path longer than %2 bytes")
                                             .arg(base::systemErrorText(ENAMETOOLONG))
                                             .arg(PATH_MAX - 1)));
    return false;
}

// Tells the user, instead of nothing at all, that no program took what was handed off.
HandOffFailed tellNoProgram(Dialogs &dialogs, const QString &shown)
{
    return [&dialogs, shown] { dialogs.message(NoProgramMessage.toString().arg(shown)); };
}

HandOffFailed tellNoProgramFor(const CommandContext &c)
{
    return tellNoProgram(c.dialogs, base::shownFileName(c.currentPath));
}

} // namespace

void openFolder(const CommandContext &c)
{
    if (!c.currentPath.isEmpty() && canHandOff(c))
        c.shell.openFolder(c.currentPath, tellNoProgramFor(c));
}

void locateNote(const CommandContext &c)
{
    if (!c.currentPath.isEmpty() && canHandOff(c))
        c.shell.showInFileManager(c.currentPath, tellNoProgramFor(c));
}

void openInTextEditor(const CommandContext &c)
{
    // Only these two spellings qualify; a mixed case such as ".Txt" does nothing.
    if ((c.currentPath.endsWith(u".txt") || c.currentPath.endsWith(u".TXT")) && canHandOff(c))
        c.shell.openInTextEditor(c.currentPath, tellNoProgramFor(c));
}

QUrl updatePageUrl(const QString &appId, const QString &version)
{
    return QUrl(QStringLiteral("http://") + UpdateHost.toString() + QStringLiteral("/?v=") + appId + version,
                QUrl::TolerantMode);
}

void openUpdatePage(Dialogs &dialogs, Shell &shell, const QString &appId, const QString &version)
{
    dialogs.message(MakerContact.toString());
    const QUrl page = updatePageUrl(appId, version);
    shell.openUrl(page, tellNoProgram(dialogs, page.toString()));
}

} // namespace ui
