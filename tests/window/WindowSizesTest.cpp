#include "WindowFixture.h"

#include "support/ChildTest.h"
#include "support/Eventually.h"

#include "ui/look/Pictures.h"
#include "ui/look/Style.h"
#include "ui/window/WindowLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

using ::PrintTo; // rows print by name

const QByteArray Mark = "\xEF\xBB\xBF";

// --- Heights of the bars, with the program's style sheet and without it ---------------------------------------

struct Look {
    const char *name;
    bool styleSheet;
};

class BarHeights : public WindowTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        if (GetParam().styleSheet)
            ui::applyTurquoiseGray(*qApp);
        openWindow();
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_P(BarHeights, ToolBarIsAsHighAsItsButtonsAndTheStatusBarIs19)
{
    const auto *toolBar = find<QToolBar>("ToolBar1");
    EXPECT_EQ(toolBar->height(), 68);
    for (QAction *action : toolBar->actions()) {
        const QWidget *button = toolBar->widgetForAction(action);
        EXPECT_EQ(button->geometry(), QRect(button->x(), 0, 55, 68)) << button->objectName().toStdString();
    }
    EXPECT_EQ(find<QStatusBar>("StatusBar1")->height(), 19);
}

INSTANTIATE_TEST_SUITE_P(Window, BarHeights, ::testing::Values(Look{"PlainStyle", false}, Look{"TurquoiseGray", true}),
                         testsupport::RowName());

// --- The left pane: any width above 30, none at 30 or less -------------------------------------------------

struct PaneDrag {
    const char *name;
    int target; // the pane's width the user drags to
    int width;  // the pane's width after the drag
};

class PaneWidth : public WindowTest, public ::testing::WithParamInterface<PaneDrag> {
protected:
    void SetUp() override { openWindow(); }
};

TEST_P(PaneWidth, FollowsTheSplitterDownToThirtyOne)
{
    auto *splitter = find<QSplitter>("Splitter1");
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    // The splitter moves to where the handle's left edge goes; the handle starts a pixel left of the pane.
    const QPoint to = grip + QPoint(GetParam().target - handle->x(), 0);
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EVENTUALLY_EQ(splitter->sizes().at(0), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Window, PaneWidth,
                         ::testing::Values(PaneDrag{"Narrow", 40, 40}, PaneDrag{"JustAboveThirty", 31, 31},
                                           PaneDrag{"Thirty", 30, 0}, PaneDrag{"Ten", 10, 0}),
                         testsupport::RowName());

// --- Long and deep names --------------------------------------------------------------------------------------

class LongNames : public WindowTest {
protected:
    const QString m_long = QStringLiteral("很长的名字") + QString(60, QLatin1Char('w')) + QStringLiteral("结尾.txt");
    QString m_deepFolder;

    void SetUp() override
    {
        writeFile(m_long, Mark);
        QStringList levels;
        for (int level = 1; level <= 12; ++level)
            levels << QStringLiteral("level%1").arg(level);
        m_deepFolder = levels.join(QLatin1Char('/'));
        writeFile(m_deepFolder + QStringLiteral("/deepest.txt"), Mark);
        openWindow();
    }

    // The row's name lies inside the viewport, from the start of its picture to the end of its text.
    void expectWholeRowVisible(const QModelIndex &index)
    {
        const QRect row = tree()->visualRect(index);
        const int textWidth = tree()->fontMetrics().horizontalAdvance(index.data().toString());
        EXPECT_GE(row.left(), 0);
        EXPECT_LE(row.left() + textWidth, tree()->viewport()->width());
        EXPECT_GE(row.width(), textWidth); // the column holds the whole name, nothing is cut to "…"
    }
};

TEST_F(LongNames, ALongNameCanBeScrolledIntoView)
{
    QScrollBar *sideways = tree()->horizontalScrollBar();
    EXPECT_EVENTUALLY_TRUE(sideways->isVisible());
    sideways->setValue(sideways->maximum());
    const QModelIndex longRow = nodeAt(m_long);
    const QRect row = tree()->visualRect(longRow);
    EXPECT_LE(row.left() + tree()->fontMetrics().horizontalAdvance(m_long), tree()->viewport()->width());
    EXPECT_GE(row.width(), tree()->fontMetrics().horizontalAdvance(m_long));
}

TEST_F(LongNames, ASearchShowsTheNameOfADeepRow)
{
    searchBox()->setEditText(QStringLiteral("deepest"));
    m_form->ToolButton4Click();
    const QModelIndex deepest = nodeAt(m_deepFolder + QStringLiteral("/deepest.txt"));
    ASSERT_EQ(tree()->currentIndex(), deepest);
    expectWholeRowVisible(deepest);
}

TEST_F(LongNames, TheScrollBarAppearsWhenFoldersOpenUntilANodeClickHidesIt)
{
    QScrollBar *sideways = tree()->horizontalScrollBar();
    // On the name's first characters: the middle of this row lies far right of the view.
    const QRect row = tree()->visualRect(nodeAt(m_long));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 30, row.center().y()));
    ASSERT_EQ(m_form->currentPath(), root() + m_long);
    EXPECT_EVENTUALLY_TRUE(!sideways->isVisible());
    tree()->expand(nodeAt(QStringLiteral("level1")));
    EXPECT_EVENTUALLY_TRUE(sideways->isVisible());
    m_form->ToolButton1Click(); // expand all ends like a click: the bar is hidden
    EXPECT_EVENTUALLY_TRUE(!sideways->isVisible());
    EXPECT_GT(sideways->maximum(), 0); // the wheel and the keys still scroll sideways
}

// --- The window on a screen smaller than itself ------------------------------------------------------------

struct Placement {
    const char *name;
    QSize wanted;
    QSize minimum;
    QRect available;
    QRect placed;
    QMargins frame = {};
};

class PlaceOnScreen : public ::testing::TestWithParam<Placement> {};

TEST_P(PlaceOnScreen, KeepsTheWindowInsideTheFreeArea)
{
    const Placement &row = GetParam();
    EXPECT_EQ(ui::placeOnScreen(row.wanted, row.minimum, row.available, row.frame), row.placed);
}

INSTANTIATE_TEST_SUITE_P(
    Window, PlaceOnScreen,
    ::testing::Values(
        Placement{"FitsAndIsCentred", {1006, 600}, {400, 300}, {0, 0, 1920, 1080}, {457, 240, 1006, 600}},
        Placement{"LargerThanTheScreen", {1006, 600}, {400, 300}, {0, 0, 800, 500}, {0, 0, 800, 500}},
        Placement{"PanelAboveAndLeft", {1006, 600}, {400, 300}, {64, 30, 736, 470}, {64, 30, 736, 470}},
        Placement{"WiderOnly", {1006, 600}, {400, 300}, {0, 0, 800, 1000}, {0, 200, 800, 600}},
        Placement{"MinimumWins", {1006, 600}, {900, 300}, {0, 0, 800, 500}, {0, 0, 900, 500}},
        Placement{"FrameInsideTheScreen", {1006, 600}, {400, 300}, {0, 0, 800, 500}, {4, 30, 792, 466}, {4, 30, 4, 4}}),
    testsupport::RowName());

// Runs only inside the copy of this program that SmallScreen starts (see support/ChildTest.h).
TEST(SmallScreenChild, DISABLED_WindowStaysOnTheScreen)
{
    QTemporaryDir dir;
    ui::FormServices services;
    services.dataRoot = [&] { return dir.path() + QStringLiteral("/Data/"); };
    QStringList log;
    services.dialogs = std::make_shared<testsupport::ScriptedDialogs>(log);
    services.shell = std::make_shared<testsupport::RecordingShell>(log);
    ui::TForm1 form(services);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    EXPECT_EQ(available.size(), QSize(800, 500));
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_TRUE(available.contains(form.geometry())) << text(form.geometry()) << " on " << text(available);
}

// A 1600 x 1000 screen at scale factor 2 offers 800 x 500, less than the window's 1006 x 600.
TEST(SmallScreen, WindowIsShrunkOntoIt)
{
    QTemporaryDir dir;
    const QString config = dir.path() + QStringLiteral("/screen.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [{"name": "Small", "x": 0, "y": 0, "width": 1600, "height": 1000,
                   "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    file.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    testsupport::expectChildTestPasses(child, QCoreApplication::applicationFilePath(),
                                       QStringLiteral("SmallScreenChild.*"));
}

} // namespace
