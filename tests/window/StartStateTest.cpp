#include "WindowFixture.h"

#include "support/ChildTest.h"
#include "support/Eventually.h"

#include "library/LibraryRoot.h"
#include "ui/look/PictureEngine.h"
#include "ui/window/LibraryModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

using Entries = std::vector<std::pair<QString, QString>>; // object name, caption ("-" for a separator)

Entries entriesOf(const QList<QAction *> &actions)
{
    Entries entries;
    for (const QAction *action : actions)
        entries.emplace_back(action->objectName(), action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

class StartState : public WindowTest {
protected:
    void SetUp() override
    {
        makeFolder(QStringLiteral("Work"));
        writeFile(QStringLiteral("Work/plan.txt"), testsupport::ByteOrderMark + "plan");
        writeFile(QStringLiteral("a.txt"), "a");
        openWindow();
    }
};

TEST_F(StartState, CaptionVersionAndSearchBox)
{
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Quillmere1.02"));
    const auto *version = find<QLineEdit>("Edit_SoftVer");
    EXPECT_EQ(version->text(), QStringLiteral("1.02"));
    EXPECT_FALSE(version->isVisible());
    EXPECT_EQ(searchBox()->currentText(), QStringLiteral("查询..."));
    EXPECT_EQ(searchBox()->count(), 0);
    EXPECT_EQ(status(0), QString());
    EXPECT_EQ(status(1), QString());
    EXPECT_EQ(m_form->currentPath(), QString());
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(StartState, ToolButtonsInCommandOrder)
{
    const auto *toolBar = find<QToolBar>("ToolBar1");
    Entries buttons;
    for (QAction *action : toolBar->actions()) {
        const auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        buttons.emplace_back(button->objectName(), button->text());
        EXPECT_EQ(button->size(), QSize(55, 68));
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(button->toolTip().startsWith(button->text() + QStringLiteral(" (")))
            << button->toolTip().toStdString();
        EXPECT_FALSE(button->icon().isNull());
    }
    const Entries expected = {
        {"ToolButton3", "刷新"}, {"ToolButton4", "查询"}, {"ToolButton1", "展开"}, {"ToolButton2", "收缩"},
        {"ToolButton5", "复制"}, {"ToolButton6", "粘贴"}, {"ToolButton9", "更新"},
    };
    EXPECT_EQ(buttons, expected);
}

TEST_F(StartState, MenusInCommandOrder)
{
    const QMenuBar *bar = m_form->menuBar();
    Entries headings;
    for (const QAction *action : bar->actions())
        headings.emplace_back(action->menu()->objectName(), action->text());
    EXPECT_EQ(headings, (Entries{{"N19", " 菜 单"}, {"N21", "关 于"}}));
    EXPECT_EQ(entriesOf(find<QMenu>("N19")->actions()), (Entries{{"FullTextItem", "全文查询"}, {"N20", "退出"}}));
    EXPECT_EQ(entriesOf(find<QMenu>("N21")->actions()), (Entries{{"N22", "更新"}}));

    const Entries treePopup = {
        {"N9", "刷新目录"},
        {"N12", "-"},
        {"N18", "打开文件夹"},
        {"N4", "定位文件位置"},
        {"N3", "使用系统记事本打开"},
        {"N14", "-"},
        {"N13", "新建一级目录"},
        {"N10", "新建子目录"},
        {"XT1", "新建TXT"},
        {"N8", "-"},
        {"N1", "修改目录名"},
        {"N2", "修改文件名"},
        {"N7", "-"},
        {"N5", "删除选中文件"},
        {"N6", "删除选中目录"},
    };
    EXPECT_EQ(entriesOf(find<QMenu>("PopupMenu1")->actions()), treePopup);
    EXPECT_EQ(entriesOf(find<QMenu>("PopupMenu2")->actions()), (Entries{{"N11", "复制选中"}}));
    for (const QAction *action : find<QMenu>("PopupMenu1")->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
}

TEST_F(StartState, ItemCommandsStartDisabledButRefreshAndNewTopLevelFolder)
{
    for (const char *name : {"N1", "N2", "N3", "N4", "N5", "N6", "N10", "N18", "XT1"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    for (const char *name : {"N9", "N13", "N11", "N20", "N22"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
}

TEST_F(StartState, LayoutAndResizing)
{
    EXPECT_EQ(m_form->width(), 1006);
    EXPECT_EQ(m_form->height() - m_form->menuBar()->height(), 581);
    const int leftWidth = find<QWidget>("ScrollBox1")->width();
    const int editorWidth = find<QWidget>("ScrollBox2")->width();
    const int panelWidth = find<QWidget>("StatusPanel0")->width();
    EXPECT_EQ(leftWidth, 213);
    EXPECT_EQ(panelWidth, 250);

    m_form->resize(m_form->width() + 200, m_form->height());
    EXPECT_EVENTUALLY_EQ(find<QWidget>("ScrollBox2")->width(), editorWidth + 200);
    EXPECT_EQ(find<QWidget>("ScrollBox1")->width(), leftWidth);
    EXPECT_EQ(find<QWidget>("StatusPanel0")->width(), panelWidth);
}

TEST_F(StartState, TabMovesFromSearchBoxToTreeToEditor)
{
    searchBox()->setFocus();
    EXPECT_EVENTUALLY_TRUE(searchBox()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EVENTUALLY_TRUE(tree()->hasFocus());
    QTest::keyClick(tree(), Qt::Key_Tab);
    EXPECT_EVENTUALLY_TRUE(editor()->hasFocus());
}

TEST_F(StartState, SplitterCollapsesTheLeftPaneAndBringsItBack)
{
    auto *splitter = find<QSplitter>("Splitter1");
    EXPECT_EQ(splitter->handleWidth(), 3);
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    const auto dragBy = [&](int dx) {
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        send(QEvent::MouseMove, grip + QPoint(dx, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grip + QPoint(dx, 0), Qt::NoButton);
    };
    dragBy(20 - splitter->sizes().at(0));
    EXPECT_EVENTUALLY_EQ(splitter->sizes().at(0), 0);
    dragBy(150);
    EXPECT_EVENTUALLY_TRUE(splitter->sizes().at(0) > 100);
}

TEST_F(StartState, TreeShowsTheLibraryCollapsed)
{
    auto *model = qobject_cast<ui::LibraryModel *>(tree()->model());
    ASSERT_NE(model, nullptr);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("a.txt"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Work"));
    EXPECT_FALSE(tree()->isExpanded(model->index(1, 0)));
    EXPECT_EQ(model->tree().icon(0), library::NodeIcon::Note);
    EXPECT_EQ(model->tree().icon(1), library::NodeIcon::Folder);
    EXPECT_FALSE(model->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The refresh swaps the whole tree; the tester watches the reset.
    m_form->ToolButton3Click();
    EXPECT_EQ(model->rowCount(), 2);
}

// Start-up draws no SVG: the tool bar's and the tree's pictures are shown at sizes the build drew in advance,
// on plain and on double-density screens.
TEST_F(StartState, PicturesAreShownAtSizesDrawnInAdvance)
{
    const auto *toolBar = find<QToolBar>("ToolBar1");
    for (const char *name :
         {"ToolButton3", "ToolButton4", "ToolButton1", "ToolButton2", "ToolButton5", "ToolButton6", "ToolButton9"})
        EXPECT_EQ(toolBar->findChild<QToolButton *>(QLatin1String(name))->iconSize(), QSize(48, 48)) << name;
    int nodeSize = tree()->iconSize().width();
    if (nodeSize <= 0)
        nodeSize = tree()->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree());
    const std::pair<int, QStringList> shown[] = {
        {48, {"tool-refresh", "tool-search", "tool-expand", "tool-collapse", "tool-update", "tool-copy", "tool-paste"}},
        {nodeSize, {"node-folder", "node-note", "node-note-attachment", "node-folder-attachment"}},
    };
    for (const auto &[size, names] : shown) {
        for (const QString &name : names) {
            for (const int pixels : {size, 2 * size})
                EXPECT_FALSE(ui::PictureEngine(name).preparedFile(pixels).isEmpty())
                    << name.toStdString() << " " << pixels;
        }
    }
}

TEST(MissingLibrary, EmptyTreeAndNoMessage)
{
    QTemporaryDir dir;
    QStringList log;
    ui::FormServices services;
    services.dataRoot = [&] { return dir.path() + QStringLiteral("/Data/"); };
    services.dialogs = std::make_shared<testsupport::ScriptedDialogs>(log);
    services.shell = std::make_shared<testsupport::RecordingShell>(log);
    ui::TForm1 form(services);
    EXPECT_EQ(form.findChild<QTreeView *>(QStringLiteral("TreeView1"))->model()->rowCount(), 0);
    form.ToolButton3Click();
    EXPECT_EQ(log, QStringList());
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/Data")).exists());
}

// Runs only inside the copy of this program that DataBesideTheExecutable starts (see support/ChildTest.h).
TEST(ChildProcess, DISABLED_ShowsTheLibraryBesideTheExecutable)
{
    QStringList log;
    ui::FormServices services;
    services.dialogs = std::make_shared<testsupport::ScriptedDialogs>(log);
    services.shell = std::make_shared<testsupport::RecordingShell>(log);
    ui::TForm1 form(services);
    EXPECT_EQ(form.dataRoot(), QCoreApplication::applicationDirPath() + QStringLiteral("/Data/"));
    const QAbstractItemModel *model = form.findChild<QTreeView *>(QStringLiteral("TreeView1"))->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("beside.txt"));
}

TEST(DataBesideTheExecutable, UsedWhateverTheWorkingFolder)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/bin");
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/Data")) && QDir().mkpath(elsewhere + QStringLiteral("/Data")));
    QFile(bin + QStringLiteral("/Data/beside.txt")).open(QIODevice::WriteOnly);
    QFile(elsewhere + QStringLiteral("/Data/working-folder.txt")).open(QIODevice::WriteOnly);
    const QString copy = bin + QStringLiteral("/window_tests");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(elsewhere);
    testsupport::expectChildTestPasses(child, copy, QStringLiteral("ChildProcess.*"));
}

} // namespace
