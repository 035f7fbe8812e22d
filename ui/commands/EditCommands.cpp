#include "ui/commands/Commands.h"

#include "library/LibraryEdits.h"
#include "library/LibraryRoot.h"

namespace ui {
namespace {

// True when the current item now has the path to; otherwise the error box has said why.
bool moveCurrentTo(const CommandContext &c, const QString &to)
{
    const library::EditResult moved = library::moveEntry(c.currentPath, to);
    if (!moved)
        c.dialogs.error(moved.error());
    return moved.ok();
}

void searchOnce(LibraryView &view, const QString &text)
{
    view.setSearchText(text);
    view.search();
    view.setSearchText(SearchBoxIdleText.toString());
}

} // namespace

void renameFolder(const CommandContext &c)
{
    if (c.currentPath.isEmpty())
        return;
    const std::optional<QString> answer = askEntryName(c.dialogs, QStringLiteral("修改目录名称"),
                                                       QStringLiteral("目录名称："), library::namePart(c.currentPath));
    if (!answer)
        return;
    const QString newPath = library::folderPart(c.currentPath) + *answer;
    // Anything at all takes the name, a dangling link included: a rename never goes through a link.
    if (library::nameTaken(newPath)) {
        c.dialogs.message(QStringLiteral("该目录名称已经存在"));
        return;
    }
    moveCurrentTo(c, newPath);
    c.view.refresh();
    searchOnce(c.view, *answer);
}

void renameNote(const CommandContext &c)
{
    if (c.currentPath.isEmpty())
        return;
    const QString extension = library::NoteExtension.toString();
    const QString preset = library::namePart(c.currentPath).remove(extension, Qt::CaseSensitive);
    const std::optional<QString> answer =
        askEntryName(c.dialogs, QStringLiteral("请输入新目录名称"), QStringLiteral("目录名称："), preset);
    if (!answer)
        return;
    const QString name = *answer + extension;
    const QString newPath = library::folderPart(c.currentPath) + name;
    if (library::nameTaken(newPath)) {
        c.dialogs.message(QStringLiteral("修改失败,该文件名已经存在"));
        return;
    }
    const bool moved = moveCurrentTo(c, newPath);
    c.view.refresh();
    if (moved)
        c.dialogs.message(QStringLiteral("修改成功"));
    searchOnce(c.view, name);
}

void deleteNote(const CommandContext &c)
{
    if (c.currentPath.isEmpty() || !c.dialogs.confirm(QStringLiteral("确认要删除该文件吗？")))
        return;
    const base::Result<QString> backup = library::copyNoteForBackup(c.currentPath, c.dataRoot, c.today);
    if (!backup) {
        c.dialogs.error(backup.error());
        return;
    }
    const library::EditResult removed = library::removeFile(c.currentPath);
    if (!removed) {
        c.dialogs.error(removed.error());
        return;
    }
    c.view.refresh();
}

void deleteFolder(const CommandContext &c)
{
    if (c.currentPath.isEmpty() || !c.dialogs.confirm(QStringLiteral("确认要删除该目录吗？")))
        return;
    if (!library::removeEmptyFolder(c.currentPath)) {
        c.dialogs.message(QStringLiteral("删除空目录失败"));
        return;
    }
    c.dialogs.message(QStringLiteral("删除目录成功"));
    c.view.refresh();
}

} // namespace ui
