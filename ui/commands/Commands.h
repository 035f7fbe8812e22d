#pragma once

#include "ui/commands/Dialogs.h"
#include "ui/commands/Shell.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The item commands of the tree's popup menu and the update command: one function each, acting on the library
// through library/ and notes/, talking to the user through Dialogs and handing off through Shell.
namespace ui {

// What the commands need from the window.
class LibraryView {
public:
    virtual ~LibraryView() = default;
    virtual void refresh() = 0;                          // the refresh command (ToolButton3Click)
    virtual void setSearchText(const QString &text) = 0; // the search box text
    virtual void search() = 0;                           // the search command (ToolButton4Click)
    virtual void clearEditor() = 0;                      // empty the editor
};

struct CommandContext {
    QString dataRoot;    // ends with "/"
    QString currentPath; // the last clicked node, no trailing "/"; empty after every refresh
    Dialogs &dialogs;
    Shell &shell;
    LibraryView &view;
    QDate today; // the local date, for backup names
};

// Every command but newTopLevelFolder and openUpdatePage returns at once while currentPath is empty. A
// hand-off (the last three and openUpdatePage) that no program takes ends in NoProgramMessage in the plain
// message box, for locateNote possibly after the command has returned.
void newTopLevelFolder(const CommandContext &c); // N13 "新建一级目录"
void newSubfolder(const CommandContext &c);      // N10 "新建子目录"
void newNote(const CommandContext &c);           // XT1 "新建TXT"
void renameFolder(const CommandContext &c);      // N1 "修改目录名"
void renameNote(const CommandContext &c);        // N2 "修改文件名"
void deleteNote(const CommandContext &c);        // N5 "删除选中文件": after a backup copy in "_bak"
void deleteFolder(const CommandContext &c);      // N6 "删除选中目录": an empty folder only
void openFolder(const CommandContext &c);        // N18 "打开文件夹"
void locateNote(const CommandContext &c);        // N4 "定位文件位置"
void openInTextEditor(const CommandContext &c);  // N3 "使用系统记事本打开": only ".txt" or ".TXT" endings

// ToolButton9 / N22 "更新": the maker's contact text in the plain message box, then the browser at
// updatePageUrl (also when the box was closed by its close button).
void openUpdatePage(Dialogs &dialogs, Shell &shell, const QString &appId, const QString &version);
// "http://" + UpdateHost + "/?v=" + appId + version, nothing escaped.
QUrl updatePageUrl(const QString &appId, const QString &version);

inline constexpr QStringView UpdateHost = u"www.quillmere.app";
inline constexpr QStringView MakerContact = u"如有问题或建议,请联系作者微信：quillmere_app";
// Shown in the plain message box when no program could be started for a hand-off; %1 is the path or address.
inline constexpr QStringView NoProgramMessage = u"无法打开%1:没有找到可用的程序";
// The search box's text when no search is pending; the rename commands put it back after their search.
inline constexpr QStringView SearchBoxIdleText = u"查询...";

// The name typed into the input dialog, when there is one to act on: nullopt for an empty answer (silently)
// and for a name that is not a single entry name (after telling the user in the plain message box).
std::optional<QString> askEntryName(Dialogs &dialogs, const QString &caption, const QString &prompt,
                                    const QString &preset);

} // namespace ui
