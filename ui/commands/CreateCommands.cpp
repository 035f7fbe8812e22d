#include "ui/commands/Commands.h"

#include "library/LibraryEdits.h"
#include "library/LibraryRoot.h"
#include "notes/NoteFile.h"

#include "base/FileNames.h"

namespace ui {
namespace {

bool reportFolderFailure(const CommandContext &c, const library::EditResult &result)
{
    if (!result)
        c.dialogs.error(result.error());
    return result.ok();
}

// An empty library could otherwise never get its first folder from the program.
bool ensureLibraryFolder(const CommandContext &c)
{
    const QString root = c.dataRoot.endsWith(u'/') ? c.dataRoot.chopped(1) : c.dataRoot;
    return reportFolderFailure(c, library::ensureFolder(root));
}

// True when a new folder now stands at path; otherwise the user has been told why not. Anything at all at
// path takes the name, a dangling link included, so nothing is ever created through a link.
bool createNewFolder(const CommandContext &c, const QString &path, const QString &takenText)
{
    if (library::nameTaken(path)) {
        c.dialogs.message(takenText);
        return false;
    }
    return reportFolderFailure(c, library::createFolder(path));
}

} // namespace

void newTopLevelFolder(const CommandContext &c)
{
    const std::optional<QString> answer = askEntryName(c.dialogs, QStringLiteral("请输入新目录名称"),
                                                       QStringLiteral("目录名称："), QStringLiteral("一级目录"));
    if (!answer || !ensureLibraryFolder(c))
        return;
    const QString path = c.dataRoot + *answer;
    if (!createNewFolder(c, path, QStringLiteral("创建失败,该目录已存在")))
        return;
    c.dialogs.message(QStringLiteral("创建成功") + base::shownFileName(path));
    c.view.refresh();
}

void newSubfolder(const CommandContext &c)
{
    if (c.currentPath.isEmpty())
        return;
    const std::optional<QString> answer =
        askEntryName(c.dialogs, QStringLiteral("请输入新建子目录名称"), QStringLiteral("子目录名称："), QString());
    if (!answer)
        return;
    if (!createNewFolder(c, c.currentPath + u'/' + *answer, QStringLiteral("创建失败,该子目录已存在")))
        return;
    c.dialogs.message(QStringLiteral("创建子目录成功"));
    c.view.refresh();
}

void newNote(const CommandContext &c)
{
    if (c.currentPath.isEmpty())
        return;
    const std::optional<QString> answer =
        askEntryName(c.dialogs, QStringLiteral("请输入新建TXT名称"), QStringLiteral("TXT名称："), QString());
    if (!answer)
        return;
    const QString name = *answer + library::NoteExtension.toString();
    const QString path = c.currentPath + u'/' + name;
    if (library::nameTaken(path)) {
        c.dialogs.message(QStringLiteral("创建TXT失败,该TXT已存在"));
        return;
    }
    // A new note is written like any other, with nothing to follow: never through a name already taken.
    const base::Result<notes::FileIdentity> created = notes::writeNewNote(path, "", 0, notes::LineBreak::Dos).written;
    if (!created) {
        c.dialogs.error(created.error());
        return;
    }
    c.dialogs.message(QStringLiteral("创建TXT成功"));
    c.view.refresh();
    // The box keeps the name: unlike a rename, the new note stays what the user is looking for.
    c.view.setSearchText(name);
    c.view.search();
    c.view.clearEditor();
}

} // namespace ui
