#pragma once

#include "library/LibraryTree.h"
#include "ui/commands/Commands.h"
#include "ui/search/FullTextMatch.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stop_token>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace ui {

class LibraryModel;
class LibraryTreeView;
class SearchBox;
class NoteEditor;
class NoteSession;
class PascalLexer;
class FullTextPanel;
class FindBar;
class TreeWatcher;
class WholeTreeListing;

// What the window takes from outside, so tests can place the library anywhere, script the boxes, record
// the hand-offs and fix the date.
struct FormServices {
    std::function<QString()> dataRoot; // default: the "Data/" folder beside the executable
    std::shared_ptr<Dialogs> dialogs;  // default: the real boxes
    std::shared_ptr<Shell> shell;      // default: the desktop's programs
    std::function<QDate()> today;      // default: the local date
    // Called on the background listing's thread before each folder it lists, with its stop token; tests hold
    // the listing up with it. Default: nothing.
    std::function<void(const std::stop_token &)> beforeListingFolder;
};

// The one window: the library tree on the left, the clicked note in the editor on the right. Each handler
// keeps its fixed name and hands the work to library/, notes/ or a small ui/ helper.
class TForm1 : public QMainWindow, private LibraryView {
    Q_OBJECT
public:
    explicit TForm1(FormServices services = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // Read-only views for tests and the start-up benchmark.
    const QString &dataRoot() const { return m_dataRoot; }
    const QString &currentPath() const;
    QString statusText(int panel) const;
    // False while the tree holds only its first levels: from the window's creation until the whole library,
    // listed on a thread of its own from just after the first paint, takes their place.
    bool libraryListed() const;
    // True once the window has made what it leaves until just after its first paint: the find bar and the
    // full-text panel.
    bool fullySetUp() const { return m_findBar != nullptr; }

    // The fixed application values set when the window is created.
    static constexpr QStringView AppId = u"quillmereApp";
    static constexpr QStringView ProductName = u"Quillmere";

public slots:
    // Tool bar, left to right; each button's tool tip names it and its key.
    void ToolButton3Click(); // "刷新" (F5): rebuild the tree from disk
    void ToolButton4Click(); // "查询" (Enter in the search box): select the first node holding the search text
    void ToolButton1Click(); // "展开" (Ctrl+Shift+E): open every node
    void ToolButton2Click(); // "收缩" (Ctrl+Shift+W): the refresh, which leaves every node closed
    void ToolButton5Click(); // "复制" (Ctrl+Shift+C): select the whole note and copy it
    void ToolButton6Click(); // "粘贴" (Ctrl+Shift+V): paste, then save the note
    void ToolButton9Click(); // "更新" (F1): the maker's contact text, then the update page

    // Main menu.
    void N20Click(); // " 菜 单" / "退出": close the window, which ends the program
    void N22Click(); // "关 于" / "更新": the update command

    // Tree popup menu.
    void N9Click();  // "刷新目录": the refresh
    void N18Click(); // "打开文件夹": the current folder in the file manager
    void N4Click();  // "定位文件位置": the current note shown in its folder
    void N3Click();  // "使用系统记事本打开": the current note in the text editor
    void N13Click(); // "新建一级目录": new folder at the top of the library
    void N10Click(); // "新建子目录": new folder inside the current folder
    void XT1Click(); // "新建TXT": new empty note inside the current folder
    void N1Click();  // "修改目录名": rename the current folder
    void N2Click();  // "修改文件名": rename the current note
    void N5Click();  // "删除选中文件": back up, then delete the current note
    void N6Click();  // "删除选中目录": remove the current folder when it is empty

    // Editor popup menu.
    void N11Click(); // "复制选中": copy the selection, confirm in the status bar

    // Other controls.
    void TreeView1Click();          // a left click in the tree, or a right click on a row: make the current node
                                    // CurrentPath, read a note
    void TreeView1KeyDown(int key); // F2: rename, Delete: delete the tree's current folder or note
    void SynMemo1KeyUp();           // autosave
    void SynMemo1MouseUp();         // autosave
    void ComboBox1DblClick();       // empty the search box
    void ComboBox1KeyDown(int key); // Enter runs the search

    // Full-text panel "全文查询" (Ctrl+Shift+F).
    void fullTextMatchChosen(const ui::FullTextMatch &match); // the node click on its note, then the match selected

public:
    // None: a right click on the menu bar or the tool bar opens no menu that could hide the tool bar.
    QMenu *createPopupMenu() override;

private:
    void FormCreate();
    void setupToolBar();
    void setupMenus();
    void setupKeys();
    void setupSplitter();
    void setupTreePane();
    void setupEditorPane();
    void setupStatusBar();
    void setupLayout();
    void wireEvents();
    void setupAfterFirstPaint();
    void setupFindBar();
    void setupFullTextPanel();

    // LibraryView, for the commands.
    void refresh() override { ToolButton3Click(); }
    void setSearchText(const QString &text) override;
    void search() override { ToolButton4Click(); }
    void clearEditor() override;

    // What an item command runs with, once the writes in flight have landed.
    CommandContext contextAfterPendingWrites();
    void showTreeTop();
    // Brings the rest of the library at once while the tree holds only its first levels (until the scan that
    // starts just after the first paint ends); a command that finds, shows or changes nodes needs the whole tree.
    void ensureWholeLibraryListed();
    void listWholeTreeInBackground();
    void takeWholeTree();
    void watchTree();
    void rebuildTree();
    void setItemCommandsToStartState();
    void setItemCommandsFor(library::NodeKind kind); // the popup items for a folder or a note
    void hideTreeHorizontalScrollBar();
    bool openNode(library::NodeIndex node); // the node click's work: the session opens it, the popup follows
    void showOpening(const QString &path);
    QString pathOf(library::NodeIndex node) const; // the node's full path in the library
    library::NodeIndex listedNodeAt(const QString &relativePath);
    bool clickHighlightedNodeUnlessOpen();
    void triggerEnabledOf(std::initializer_list<QAction *> items);

    FormServices m_services;
    QString m_dataRoot;
    bool m_rebuilding = false;
    std::unique_ptr<WholeTreeListing> m_listing; // the first levels, then the whole library

    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton3 = nullptr, *ToolButton4 = nullptr, *ToolButton1 = nullptr, *ToolButton2 = nullptr,
                *ToolButton5 = nullptr, *ToolButton6 = nullptr, *ToolButton9 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QSplitter *Splitter1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    SearchBox *ComboBox1 = nullptr;
    LibraryTreeView *TreeView1 = nullptr;
    QLineEdit *Edit_SoftVer = nullptr;
    QFrame *ScrollBox2 = nullptr;
    QVBoxLayout *m_editorColumn = nullptr; // in ScrollBox2: the editor, the find bar under it
    NoteEditor *SynMemo1 = nullptr;
    PascalLexer *SynPasSyn1 = nullptr;
    LibraryModel *m_model = nullptr;
    TreeWatcher *m_treeWatcher = nullptr; // the tree follows folders other programs change; with the whole tree
    std::unique_ptr<NoteSession> m_session;
    FullTextPanel *m_fullTextPanel = nullptr;
    FindBar *m_findBar = nullptr; // find and replace in the note, under the editor; from the first paint

    QMenu *N19 = nullptr, *N21 = nullptr;   // main menu headings
    QAction *N20 = nullptr, *N22 = nullptr; // main menu items
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;
    QAction *N9 = nullptr, *N18 = nullptr, *N4 = nullptr, *N3 = nullptr, *N13 = nullptr, *N10 = nullptr, *XT1 = nullptr,
            *N1 = nullptr, *N2 = nullptr, *N5 = nullptr, *N6 = nullptr, *N11 = nullptr;
};

} // namespace ui
