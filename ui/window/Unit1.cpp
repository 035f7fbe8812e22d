#include "ui/window/Unit1.h"

#include "base/FileNames.h"
#include "library/LibraryRoot.h"
#include "library/LibraryScan.h"
#include "library/TreeSearch.h"
#include "ui/editor/FindBar.h"
#include "ui/editor/GlyphWarm.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteGlyphs.h"
#include "ui/editor/NoteSession.h"
#include "ui/editor/PascalLexer.h"
#include "ui/look/Pictures.h"
#include "ui/search/FullTextPanel.h"
#include "ui/window/FirstPaint.h"
#include "ui/window/KeptRows.h"
#include "ui/window/LibraryModel.h"
#include "ui/window/LibraryTreeView.h"
#include "ui/window/SearchBox.h"
#include "ui/window/TreeWatcher.h"
#include "ui/window/WholeTreeListing.h"
#include "ui/window/WindowLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr QStringView SearchPlaceholder = SearchBoxIdleText;
constexpr QStringView LoadingText = u"正在加载,请稍后...";
constexpr QStringView LoadedText = u"加载完成...";
constexpr QStringView SelectionCopiedText = u"选中内容已复制剪切板.";
constexpr QStringView ReadOnlyHint = u"只读:请在左侧目录树中点击笔记后再编辑";
constexpr QStringView UnreadableHint = u"无法以UTF-8读取该笔记,只读";
constexpr QStringView Gb18030Hint = u"GB18030编码,只读";
constexpr QStringView ReloadedText = u"已载入其他程序的修改";
constexpr QStringView RemovedText = u"该笔记已被其他程序删除";

// The client size excludes the menu bar, whose height FormCreate adds. The splitter divides this
// width into 213 for the tree and 1006 - 213 = 793 for the editor.
constexpr int ClientWidth = 1006;
constexpr int ClientHeight = 581;
constexpr int LeftPaneWidth = 213;
constexpr int CollapsedPaneWidth = 30;
constexpr int ToolBarHeight = 68;
constexpr int StatusBarHeight = 19;
constexpr int ScrollRange = 110;
// The tree's own indent of 5 pixels would hide the expand arrows; this is the smallest that shows them.
constexpr int TreeIndent = 16;
// How often a long scan lets the window repaint.
constexpr int ScanPaintIntervalMs = 50;

// The tool buttons' keys, named in their tool tips. Enter runs the search only in the search box, where the
// search text is typed; the others work anywhere in the window, unless the widget with the focus uses the key
// itself. F2 and Delete belong to the tree.
constexpr QKeyCombination RefreshKey = Qt::Key_F5;
constexpr QKeyCombination SearchKey = Qt::Key_Enter;
constexpr QKeyCombination ExpandKey = Qt::CTRL | Qt::SHIFT | Qt::Key_E;
constexpr QKeyCombination CollapseKey = Qt::CTRL | Qt::SHIFT | Qt::Key_W;
constexpr QKeyCombination CopyAllKey = Qt::CTRL | Qt::SHIFT | Qt::Key_C;
constexpr QKeyCombination PasteKey = Qt::CTRL | Qt::SHIFT | Qt::Key_V;
constexpr QKeyCombination UpdateKey = Qt::Key_F1;

// Fills in each service the caller left empty, so later code can call them unchecked. It runs
// while the window's first data member is being initialised: the QMainWindow base already exists,
// but no widget member does, so the window can serve here as a pointer and nothing more.
FormServices withDefaults(FormServices services, QWidget *window)
{
    if (!services.dataRoot)
        services.dataRoot = [] { return library::DataRoot(); };
    if (!services.dialogs)
        services.dialogs = std::make_shared<WidgetDialogs>(window);
    if (!services.shell)
        services.shell = std::make_shared<DesktopShell>();
    // A function rather than a stored date: commandContext calls it for each command, so a window
    // left open past midnight works with the new day.
    if (!services.today)
        services.today = [] { return QDate::currentDate(); };
    return services;
}

QFont withPointSize(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

// For a long scan or a wait for one: lets the window repaint every ScanPaintIntervalMs, never handle input.
library::FolderVisited paintingThrough()
{
    auto sincePaint = std::make_shared<QElapsedTimer>();
    sincePaint->start();
    return [sincePaint] {
        if (sincePaint->elapsed() >= ScanPaintIntervalMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePaint->restart();
        }
    };
}

// Why the editor is read-only after the note's read failed.
QString failedReadHint(const NoteSession &session)
{
    return (session.showsGb18030Note() ? Gb18030Hint : UnreadableHint).toString();
}

} // namespace

TForm1::TForm1(FormServices services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(withDefaults(std::move(services), this))
{
    setObjectName(QStringLiteral("Form1"));
    setupToolBar();
    // The panes are built inside the splitter, each widget made where it stays: moving a finished pane into
    // the window would have the style sheet go over all its widgets once more.
    setupSplitter();
    setupTreePane();
    setupEditorPane();
    setupLayout();
    setupStatusBar();
    setupMenus();
    setupKeys();
    wireEvents();
    FormCreate();
}

TForm1::~TForm1()
{
    m_listing.reset();
    m_session->finishWrites();
}

void TForm1::FormCreate()
{
    setWindowTitle(ProductName.toString() + Edit_SoftVer->text());
    m_dataRoot = m_services.dataRoot();
    m_session->setLibraryRoot(m_dataRoot);
    showTreeTop();
    setItemCommandsToStartState();
    afterFirstPaint(*this, [this] { setupAfterFirstPaint(); });

    keepOnScreen(*this, QSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height()));
    ComboBox1->setFocus();
}

// What the first sight of the window does without, made just after its first paint: the find bar (hidden
// until Ctrl+F), the full-text panel (hidden until Ctrl+Shift+F) and the rest of the library.
void TForm1::setupAfterFirstPaint()
{
    setupFindBar();
    setupFullTextPanel();
    listWholeTreeInBackground();
}

QMenu *TForm1::createPopupMenu()
{
    return nullptr;
}

void TForm1::setupToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("工具栏"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAccessibleName(ToolBar1->windowTitle());
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(48, 48));
    // The button that shows the buttons a narrow window has no room for.
    if (auto *overflow = ToolBar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        overflow->setAccessibleName(QStringLiteral("更多工具"));
    keepHeightOfButtons(*ToolBar1, ToolBarHeight);

    const auto addButton = [this](QToolButton *&button, const char *name, const QString &caption, int picture,
                                  QKeyCombination key, void (TForm1::*handler)()) {
        button = new QToolButton(ToolBar1);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setAccessibleName(caption);
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(caption, QKeySequence(key).toString(QKeySequence::NativeText)));
        button->setIcon(toolPicture(picture));
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(55, 68);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(button);
        connect(button, &QToolButton::clicked, this, handler);
    };
    addButton(ToolButton3, "ToolButton3", QStringLiteral("刷新"), 0, RefreshKey, &TForm1::ToolButton3Click);
    addButton(ToolButton4, "ToolButton4", QStringLiteral("查询"), 1, SearchKey, &TForm1::ToolButton4Click);
    addButton(ToolButton1, "ToolButton1", QStringLiteral("展开"), 2, ExpandKey, &TForm1::ToolButton1Click);
    addButton(ToolButton2, "ToolButton2", QStringLiteral("收缩"), 3, CollapseKey, &TForm1::ToolButton2Click);
    addButton(ToolButton5, "ToolButton5", QStringLiteral("复制"), 5, CopyAllKey, &TForm1::ToolButton5Click);
    addButton(ToolButton6, "ToolButton6", QStringLiteral("粘贴"), 6, PasteKey, &TForm1::ToolButton6Click);
    addButton(ToolButton9, "ToolButton9", QStringLiteral("更新"), 4, UpdateKey, &TForm1::ToolButton9Click);
}

void TForm1::setupMenus()
{
    const auto addItem = [this](QMenu *menu, QAction *&item, const char *name, const QString &caption,
                                void (TForm1::*handler)()) {
        item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, handler);
    };
    const auto addSeparator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    N19 = menuBar()->addMenu(QStringLiteral(" 菜 单"));
    N19->setObjectName(QStringLiteral("N19"));
    addItem(N19, N20, "N20", QStringLiteral("退出"), &TForm1::N20Click);
    N21 = menuBar()->addMenu(QStringLiteral("关 于"));
    N21->setObjectName(QStringLiteral("N21"));
    addItem(N21, N22, "N22", QStringLiteral("更新"), &TForm1::N22Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Neither function that switches the popup items touches this one, so a refresh stays
    // available whatever node was clicked last.
    addItem(PopupMenu1, N9, "N9", QStringLiteral("刷新目录"), &TForm1::N9Click);
    addSeparator(PopupMenu1, "N12");
    addItem(PopupMenu1, N18, "N18", QStringLiteral("打开文件夹"), &TForm1::N18Click);
    addItem(PopupMenu1, N4, "N4", QStringLiteral("定位文件位置"), &TForm1::N4Click);
    addItem(PopupMenu1, N3, "N3", QStringLiteral("使用系统记事本打开"), &TForm1::N3Click);
    addSeparator(PopupMenu1, "N14");
    addItem(PopupMenu1, N13, "N13", QStringLiteral("新建一级目录"), &TForm1::N13Click);
    addItem(PopupMenu1, N10, "N10", QStringLiteral("新建子目录"), &TForm1::N10Click);
    addItem(PopupMenu1, XT1, "XT1", QStringLiteral("新建TXT"), &TForm1::XT1Click);
    addSeparator(PopupMenu1, "N8");
    addItem(PopupMenu1, N1, "N1", QStringLiteral("修改目录名"), &TForm1::N1Click);
    addItem(PopupMenu1, N2, "N2", QStringLiteral("修改文件名"), &TForm1::N2Click);
    addSeparator(PopupMenu1, "N7");
    addItem(PopupMenu1, N5, "N5", QStringLiteral("删除选中文件"), &TForm1::N5Click);
    addItem(PopupMenu1, N6, "N6", QStringLiteral("删除选中目录"), &TForm1::N6Click);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    addItem(PopupMenu2, N11, "N11", QStringLiteral("复制选中"), &TForm1::N11Click);
}

// The tool buttons' keys, window-wide. A widget that uses a key itself (the search box, the editor) keeps it.
void TForm1::setupKeys()
{
    const auto bind = [this](QKeyCombination key, void (TForm1::*handler)()) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, handler);
    };
    bind(RefreshKey, &TForm1::ToolButton3Click);
    bind(ExpandKey, &TForm1::ToolButton1Click);
    bind(CollapseKey, &TForm1::ToolButton2Click);
    bind(CopyAllKey, &TForm1::ToolButton5Click);
    bind(PasteKey, &TForm1::ToolButton6Click);
    bind(UpdateKey, &TForm1::ToolButton9Click);
}

void TForm1::setupTreePane()
{
    ScrollBox1 = new QScrollArea(Splitter1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    // The pane is no stop of its own in the Tab cycle, and the splitter may make it as narrow as it likes.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setMinimumWidth(1);
    auto *content = new QWidget(ScrollBox1->viewport());
    content->setMinimumSize(ScrollRange, ScrollRange);

    ComboBox1 = new SearchBox(content);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedHeight(24);
    ComboBox1->setFont(withPointSize(ComboBox1->font(), 10));
    ComboBox1->setEditText(SearchPlaceholder.toString());
    ComboBox1->setAccessibleName(QStringLiteral("查询框"));

    TreeView1 = new LibraryTreeView(content);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setFont(withPointSize(TreeView1->font(), 12));
    TreeView1->setIndentation(TreeIndent);
    TreeView1->setAccessibleName(QStringLiteral("目录树"));
    m_model = new LibraryModel(this);
    TreeView1->setModel(m_model);
    m_listing = std::make_unique<WholeTreeListing>(*m_model, *TreeView1, m_services.beforeListingFolder);

    Edit_SoftVer = new QLineEdit(QStringLiteral(QUILLMERE_VERSION), content);
    Edit_SoftVer->setObjectName(QStringLiteral("Edit_SoftVer"));
    Edit_SoftVer->setVisible(false);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ComboBox1);
    column->addWidget(TreeView1, 1);
    column->addWidget(Edit_SoftVer);
    ScrollBox1->setWidget(content);
}

void TForm1::setupEditorPane()
{
    ScrollBox2 = new QFrame(Splitter1);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    ScrollBox2->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    SynMemo1 = new NoteEditor(ScrollBox2);
    SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
    SynMemo1->setAccessibleName(QStringLiteral("笔记编辑区"));
    SynPasSyn1 = &SynMemo1->pascalLexer();
    SynPasSyn1->setObjectName(QStringLiteral("SynPasSyn1"));
    SynMemo1->setContextMenuPolicy(Qt::CustomContextMenu);
    m_session = std::make_unique<NoteSession>(*SynMemo1);
    // Chinese glyphs drawn ahead while idle: the first note clicked opens as fast as any later one.
    afterFirstPaint(*this, [this] {
        const QString common = gb2312ChineseCharacters();
        new NoteGlyphScan(*SynMemo1, common); // the rarer characters of each note opened from now on
        warmChineseGlyphs(*SynMemo1, common);
    });

    m_editorColumn = new QVBoxLayout(ScrollBox2);
    m_editorColumn->setContentsMargins(0, 0, 0, 0);
    m_editorColumn->addWidget(SynMemo1);
}

// Under the editor, hidden until Ctrl+F or Ctrl+H.
void TForm1::setupFindBar()
{
    m_findBar = new FindBar(*SynMemo1, ScrollBox2);
    m_editorColumn->addWidget(m_findBar);
    m_findBar->installShortcuts(*this);
    connect(m_findBar, &FindBar::message, m_statusPanels[0], &QLabel::setText);
    connect(m_findBar, &FindBar::textReplaced, m_session.get(), &NoteSession::autosave);
}

void TForm1::setupStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setAccessibleName(QStringLiteral("状态栏"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(StatusBarHeight);
    for (int panel = 0; panel < 2; ++panel) {
        m_statusPanels[panel] = new QLabel;
        m_statusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
    }
    // The first panel, for state and hints, keeps a fixed width; the second, for file names and
    // copy confirmations, takes the rest of the bar.
    m_statusPanels[0]->setFixedWidth(250);
    StatusBar1->addWidget(m_statusPanels[0]);
    StatusBar1->addWidget(m_statusPanels[1], 1);
}

void TForm1::setupSplitter()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(false);
    setCentralWidget(Splitter1);
}

void TForm1::setupLayout()
{
    Splitter1->addWidget(ScrollBox1);
    Splitter1->addWidget(ScrollBox2);
    Splitter1->setCollapsible(0, true);
    Splitter1->setCollapsible(1, false);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({LeftPaneWidth, ClientWidth - LeftPaneWidth});
    // A left pane dragged this narrow is no use: it collapses, and can be dragged out again.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int position) {
        if (position > 0 && position <= CollapsedPaneWidth)
            Splitter1->setSizes({0, Splitter1->width()});
    });

    setTabOrder(ComboBox1, TreeView1);
    setTabOrder(TreeView1, SynMemo1);
}

void TForm1::wireEvents()
{
    connect(TreeView1, &LibraryTreeView::nodeClicked, this, &TForm1::TreeView1Click);
    connect(TreeView1, &LibraryTreeView::commandKeyPressed, this, &TForm1::TreeView1KeyDown);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(position)); });
    connect(SynMemo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { PopupMenu2->popup(SynMemo1->mapToGlobal(position)); });
    connect(SynMemo1, &NoteEditor::keyReleased, this, &TForm1::SynMemo1KeyUp);
    connect(SynMemo1, &NoteEditor::mouseReleased, this, &TForm1::SynMemo1MouseUp);
    connect(ComboBox1, &SearchBox::doubleClicked, this, &TForm1::ComboBox1DblClick);
    connect(ComboBox1, &SearchBox::keyDown, this, &TForm1::ComboBox1KeyDown);
    connect(m_session.get(), &NoteSession::opening, this, &TForm1::showOpening);
    connect(m_session.get(), &NoteSession::writeFailed, this,
            [this](const QString &message) { m_services.dialogs->errorWhileTyping(message); });
    connect(m_session.get(), &NoteSession::readRefused, this,
            [this](const QString &message) { m_services.dialogs->error(message); });
    connect(m_session.get(), &NoteSession::editRefused, this, [this] {
        m_statusPanels[0]->setText(m_session->readFailed() ? failedReadHint(*m_session) : ReadOnlyHint.toString());
    });
    connect(m_session.get(), &NoteSession::followedDisk, this, [this](NoteSession::DiskChange change) {
        m_statusPanels[0]->setText(change == NoteSession::DiskChange::Reloaded  ? ReloadedText.toString()
                                   : change == NoteSession::DiskChange::Removed ? RemovedText.toString()
                                                                                : failedReadHint(*m_session));
    });
}

void TForm1::setupFullTextPanel()
{
    m_fullTextPanel = new FullTextPanel({[this] { return m_dataRoot; }, [this] { return m_rebuilding; }}, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_fullTextPanel);
    m_fullTextPanel->hide();
    // The menu item carries the one Ctrl+Shift+F binding: a second one would make the key ambiguous.
    QAction *open = new QAction(QStringLiteral("全文查询"), N19);
    open->setObjectName(QStringLiteral("FullTextItem"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    N19->insertAction(N20, open);
    connect(open, &QAction::triggered, m_fullTextPanel, &FullTextPanel::openOrFocus);
    connect(m_fullTextPanel, &FullTextPanel::matchChosen, this, &TForm1::fullTextMatchChosen);
}

bool TForm1::libraryListed() const
{
    return !m_listing->showsFirstLevelsOnly();
}

const QString &TForm1::currentPath() const
{
    return m_session->currentPath();
}

// The panel must be 0 or 1; the index is not checked.
QString TForm1::statusText(int panel) const
{
    return m_statusPanels[panel]->text();
}

// The closed tree shows only its first levels: the window shows them at once. Just after its first paint the
// whole library is listed on a thread of its own (not before: on a busy machine that thread would slow the
// first paint), and takes their place when it is ready; the window answers the user all the while. A
// command that needs the whole tree gets it at once.
void TForm1::showTreeTop()
{
    m_listing->showFirstLevels(m_dataRoot);
}

void TForm1::listWholeTreeInBackground()
{
    m_listing->start(m_dataRoot, [this] {
        QMetaObject::invokeMethod(
            this, [this] { takeWholeTree(); }, Qt::QueuedConnection);
    });
}

// A wait lets the window repaint, never handle input; the refresh refuses to start while it runs.
void TForm1::ensureWholeLibraryListed()
{
    if (!m_listing->showsFirstLevelsOnly() || m_rebuilding)
        return;
    if (!m_listing->isRunning()) {
        rebuildTree();
        return;
    }
    m_rebuilding = true;
    const auto waited = qScopeGuard([this] { m_rebuilding = false; });
    m_listing->takeTree(paintingThrough());
    watchTree();
}

// The listing made after the first paint is ready (its word may come after a refresh dropped it).
void TForm1::takeWholeTree()
{
    if (!m_rebuilding && m_listing->takeTree())
        watchTree();
}

void TForm1::watchTree()
{
    if (!m_treeWatcher)
        m_treeWatcher = new TreeWatcher(
            *m_model, [this] { return m_dataRoot; }, this);
}

// A scan lets the window repaint, never handle input; the refresh refuses to start while this is set.
void TForm1::rebuildTree()
{
    m_rebuilding = true;
    const auto rebuilt = qScopeGuard([this] { m_rebuilding = false; });
    m_listing->relist(m_dataRoot, paintingThrough());
    watchTree();
}

void TForm1::setItemCommandsToStartState()
{
    for (QAction *item : {N1, N2, N3, N4, N5, N6, N10, N18, XT1})
        item->setEnabled(false);
    // Enabled from the start: an empty library could otherwise never get its first folder.
    N13->setEnabled(true);
}

// Folder items and note items are switched in opposite directions, so a command meant for one kind
// cannot be chosen after a click on the other. A kind other than Note counts as a folder.
void TForm1::setItemCommandsFor(library::NodeKind kind)
{
    const bool note = kind == library::NodeKind::Note;
    for (QAction *item : {N10, N13, N6, N18, XT1, N1})
        item->setEnabled(!note);
    for (QAction *item : {N3, N4, N2, N5})
        item->setEnabled(note);
}

void TForm1::hideTreeHorizontalScrollBar()
{
    TreeView1->hideHorizontalScrollBar();
}

// A write still running in the background must land before a command moves or removes the note.
CommandContext TForm1::contextAfterPendingWrites()
{
    m_session->waitForWrites();
    return {m_dataRoot, m_session->currentPath(), *m_services.dialogs, *m_services.shell, *this, m_services.today()};
}

// A later search() reads its keyword from this box, so a command has to set the text first.
void TForm1::setSearchText(const QString &text)
{
    ComboBox1->setEditText(text);
}

void TForm1::clearEditor()
{
    m_session->clearEditor();
}

void TForm1::ToolButton3Click()
{
    if (m_rebuilding)
        return;
    // Asked again on each refresh, so a root that has changed since the last one takes effect
    // here.
    m_dataRoot = m_services.dataRoot();
    // Done before the scan, so the session does not hold on to a note picked from the tree about
    // to be replaced.
    m_session->forgetNote();
    rebuildTree();
    hideTreeHorizontalScrollBar();
    // Nothing has been clicked in the new tree yet, so items that need a current folder or note
    // are disabled again.
    setItemCommandsToStartState();
}

void TForm1::ToolButton4Click()
{
    const QString text = ComboBox1->currentText();
    if (text.isEmpty() || text == SearchPlaceholder) {
        m_services.dialogs->message(QStringLiteral("请输入查询关键词."));
        return;
    }
    ensureWholeLibraryListed();
    const library::NodeIndex node = library::findFirstNode(m_model->tree(), text);
    if (node != library::NoNode)
        TreeView1->revealAndSelect(m_model->indexOf(node));
}

void TForm1::ToolButton1Click()
{
    ensureWholeLibraryListed();
    TreeView1->expandAll();
    hideTreeHorizontalScrollBar();
}

// Closes the nodes by replacing the whole tree, so it also forgets the current note and disables
// the item commands, as a refresh does.
void TForm1::ToolButton2Click()
{
    ToolButton3Click();
}

void TForm1::ToolButton5Click()
{
    SynMemo1->selectAll();
    // In an empty note selectAll selects nothing, and the clipboard then keeps what it had.
    if (SynMemo1->hasSelectedText())
        QGuiApplication::clipboard()->setText(SynMemo1->selectionForClipboard());
}

void TForm1::ToolButton6Click()
{
    SynMemo1->paste();
    // Saved explicitly, because the click lands on the tool bar and the editor reports no key or
    // mouse release that would trigger the autosave.
    m_session->autosave();
}

void TForm1::ToolButton9Click()
{
    openUpdatePage(*m_services.dialogs, *m_services.shell, AppId.toString(), Edit_SoftVer->text());
}

void TForm1::N20Click()
{
    close();
}

void TForm1::N22Click()
{
    // Goes through the button so that menu and tool bar share one path; click() does nothing while
    // the button is disabled.
    ToolButton9->click();
}

void TForm1::N9Click()
{
    ToolButton3Click();
}

void TForm1::N18Click()
{
    ensureWholeLibraryListed();
    openFolder(contextAfterPendingWrites());
}

void TForm1::N4Click()
{
    ensureWholeLibraryListed();
    locateNote(contextAfterPendingWrites());
}

void TForm1::N3Click()
{
    ensureWholeLibraryListed();
    openInTextEditor(contextAfterPendingWrites());
}

void TForm1::N13Click()
{
    ensureWholeLibraryListed();
    newTopLevelFolder(contextAfterPendingWrites());
}

void TForm1::N10Click()
{
    ensureWholeLibraryListed();
    newSubfolder(contextAfterPendingWrites());
}

void TForm1::XT1Click()
{
    ensureWholeLibraryListed();
    newNote(contextAfterPendingWrites());
}

void TForm1::N1Click()
{
    ensureWholeLibraryListed();
    renameFolder(contextAfterPendingWrites());
}

void TForm1::N2Click()
{
    ensureWholeLibraryListed();
    renameNote(contextAfterPendingWrites());
}

void TForm1::N5Click()
{
    ensureWholeLibraryListed();
    deleteNote(contextAfterPendingWrites());
}

void TForm1::N6Click()
{
    ensureWholeLibraryListed();
    deleteFolder(contextAfterPendingWrites());
}

void TForm1::N11Click()
{
    QGuiApplication::clipboard()->setText(SynMemo1->selectionForClipboard());
    m_statusPanels[1]->setText(SelectionCopiedText.toString());
}

void TForm1::TreeView1Click()
{
    const library::NodeIndex node = m_model->nodeAt(TreeView1->currentIndex());
    if (node != library::NoNode && !openNode(node)) {
        m_statusPanels[0]->setText(failedReadHint(*m_session));
        return;
    }
    m_statusPanels[0]->setText(LoadedText.toString());
}

// False when the node is a note whose read failed.
bool TForm1::openNode(library::NodeIndex node)
{
    const QString path = pathOf(node);
    // Taken before the read: a box the read opens lets the whole tree arrive, which numbers nodes afresh.
    const library::NodeKind kind = m_model->tree().kind(node);
    const bool read = m_session->openNode(path, library::isNotePath(path) ? NoteSession::NodeContent::Note
                                                                          : NoteSession::NodeContent::Folder);
    // By the node's own kind, also when the read failed: a folder command must never reach a note.
    setItemCommandsFor(kind);
    if (read)
        hideTreeHorizontalScrollBar();
    return read;
}

// Said before a note is read, which can take a while for a large one.
void TForm1::showOpening(const QString &path)
{
    m_statusPanels[1]->setText(base::shownFileName(path));
    m_statusPanels[0]->setText(LoadingText.toString());
    StatusBar1->repaint();
}

QString TForm1::pathOf(library::NodeIndex node) const
{
    return m_dataRoot + m_model->tree().relativePath(node);
}

void TForm1::TreeView1KeyDown(int key)
{
    if (!clickHighlightedNodeUnlessOpen())
        return;
    if (key == Qt::Key_F2)
        triggerEnabledOf({N1, N2});
    else if (key == Qt::Key_Delete)
        triggerEnabledOf({N5, N6});
}

// A key acts on the node the tree highlights as current, which the arrow keys may have moved away from
// CurrentPath's: that node gets its node click first, as a right click's row does. False when no node is
// highlighted (the row that merely has the focus frame after the tree gained the focus does not count).
bool TForm1::clickHighlightedNodeUnlessOpen()
{
    const QModelIndex current = TreeView1->currentIndex();
    const library::NodeIndex node = m_model->nodeAt(current);
    if (node == library::NoNode || !TreeView1->selectionModel()->isSelected(current))
        return false;
    if (pathOf(node) != m_session->currentPath())
        TreeView1Click();
    return true;
}

// The one of the popup's items for a folder and for a note that the node click left enabled.
void TForm1::triggerEnabledOf(std::initializer_list<QAction *> items)
{
    for (QAction *item : items) {
        if (item->isEnabled()) {
            item->trigger();
            return;
        }
    }
}

// Runs on release, when the key press has already changed the text, so the save includes the last
// character.
void TForm1::SynMemo1KeyUp()
{
    m_session->autosave();
}

void TForm1::SynMemo1MouseUp()
{
    m_session->autosave();
}

// Empties the box completely; the idle text is not put back, and a search started now asks for a
// keyword.
void TForm1::ComboBox1DblClick()
{
    ComboBox1->clear();
    ComboBox1->clearEditText();
}

void TForm1::ComboBox1KeyDown(int key)
{
    // The main Enter key and the one on the keypad have different codes. The box reports a key
    // before handling it, so the search runs ahead of the combo box's own reaction to Enter.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ToolButton4Click();
}

void TForm1::fullTextMatchChosen(const FullTextMatch &match)
{
    const library::NodeIndex node = listedNodeAt(match.relativePath);
    if (node == library::NoNode)
        return;
    TreeView1->revealAndSelect(m_model->indexOf(node));
    TreeView1Click();
    if (m_session->selectSpan({match.line, match.column, match.length}))
        SynMemo1->setFocus(Qt::OtherFocusReason);
}

// The node at relativePath in the whole tree; a note added since the last refresh is found by a refresh, as
// the full-text search lists the disk afresh.
library::NodeIndex TForm1::listedNodeAt(const QString &relativePath)
{
    ensureWholeLibraryListed();
    const library::NodeIndex node = library::findNodeAt(m_model->tree(), relativePath);
    if (node != library::NoNode)
        return node;
    ToolButton3Click();
    return library::findNodeAt(m_model->tree(), relativePath);
}

} // namespace ui
