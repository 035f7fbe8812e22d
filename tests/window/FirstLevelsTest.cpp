#include "WindowFixture.h"

#include "library/LibraryScan.h"
#include "ui/search/FullTextMatch.h"
#include "ui/window/LibraryModel.h"

#include <QApplication>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace {

using testsupport::PrintTo;

constexpr const char *DeepNote = "Work/2024/Q1/deep.txt";

// A library three levels deep: the window is made with only the first two levels, and the rest arrives when
// the scan on its own thread that starts after the first paint ends, or at once when a command needs it.
class FirstLevels : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("a.txt"), "a");
        writeFile(QStringLiteral("Work/plan.txt"), "plan");
        writeFile(QString::fromLatin1(DeepNote), "deep");
    }

    // The window created but not yet shown, so not painted.
    void createWindow(std::function<QString()> dataRoot = {},
                      std::function<void(const std::stop_token &)> beforeListingFolder = {})
    {
        ui::FormServices services;
        services.dataRoot = dataRoot ? std::move(dataRoot) : [root = root()] { return root; };
        services.dialogs = m_dialogs;
        services.shell = m_shell;
        services.beforeListingFolder = std::move(beforeListingFolder);
        m_form = std::make_unique<ui::TForm1>(std::move(services));
    }

    const ui::LibraryModel &model() const { return *qobject_cast<const ui::LibraryModel *>(tree()->model()); }

    // The rows under the node at the relative path, by name.
    QStringList rowsUnder(const QString &relative) const
    {
        const QModelIndex parent = nodeAt(relative);
        QStringList rows;
        for (int row = 0; row < model().rowCount(parent); ++row)
            rows << model().index(row, 0, parent).data().toString();
        return rows;
    }
};

TEST_F(FirstLevels, ShownFirstAndTheRestWhenListed)
{
    createWindow();
    EXPECT_FALSE(m_form->libraryListed());
    EXPECT_EQ(rowsUnder(QString()), QStringList({"a.txt", "Work"}));
    EXPECT_EQ(rowsUnder(QStringLiteral("Work")), QStringList({"2024", "plan.txt"}));
    EXPECT_EQ(rowsUnder(QStringLiteral("Work/2024")), QStringList());

    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->libraryListed(); }));
    EXPECT_EQ(rowsUnder(QString()), QStringList({"a.txt", "Work"}));
    EXPECT_EQ(rowsUnder(QStringLiteral("Work/2024")), QStringList({"Q1"}));
    EXPECT_EQ(rowsUnder(QStringLiteral("Work/2024/Q1")), QStringList({"deep.txt"}));
    EXPECT_TRUE(m_log.isEmpty());
}

// What the user does with the first levels before the rest arrives stays: the open folder, the current and
// selected note, the note in the editor.
TEST_F(FirstLevels, WhatTheUserDidWithTheFirstLevelsStaysWhenTheRestArrives)
{
    createWindow();
    tree()->expand(nodeAt(QStringLiteral("Work")));
    tree()->setCurrentIndex(nodeAt(QStringLiteral("Work/plan.txt")));
    m_form->TreeView1Click();
    ASSERT_FALSE(m_form->libraryListed()) << "the rest must arrive after the user's steps";
    m_form->show();

    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->libraryListed(); }));
    EXPECT_TRUE(tree()->isExpanded(nodeAt(QStringLiteral("Work"))));
    EXPECT_FALSE(tree()->isExpanded(nodeAt(QStringLiteral("Work/2024"))));
    const QModelIndex plan = nodeAt(QStringLiteral("Work/plan.txt"));
    EXPECT_EQ(tree()->currentIndex(), plan);
    EXPECT_EQ(tree()->selectionModel()->selectedRows(), QModelIndexList{plan});
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work/plan.txt"));
    EXPECT_EQ(editor()->text(), QStringLiteral("plan"));
    EXPECT_EQ(rowsUnder(QStringLiteral("Work/2024/Q1")), QStringList({"deep.txt"}));
}

// A refresh made while the scan after the first paint still runs lists the disk as the refresh finds it; the
// older scan's tree never replaces it. The first library is large enough for its scan to outlast the wait
// for the first paint's work.
TEST_F(FirstLevels, RefreshDuringTheFirstScanKeepsItsOwnTree)
{
    for (int n = 0; n < 300; ++n)
        writeFile(QStringLiteral("Many/%1/n.txt").arg(n), "n");
    LibraryFixture other;
    other.file(QStringLiteral("other.txt"), "other");
    int calls = 0;
    createWindow([&] { return ++calls == 1 ? root() : other.root(); });
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->fullySetUp(); }));
    m_form->ToolButton3Click();
    ASSERT_TRUE(m_form->libraryListed());
    // The first scan's word that its tree is ready was posted before that scan ended, so it is delivered now.
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsUnder(QString()), QStringList({"other.txt"}));
}

// Holds the background listing at its first folder until its stop comes, or a few seconds have passed: a
// window that waited for the listing instead of stopping it fails the test rather than hanging it.
class HeldListing {
public:
    static constexpr std::chrono::seconds HoldAtMost{5};

    std::function<void(const std::stop_token &)> hook()
    {
        return [state = m_state](const std::stop_token &stop) {
            std::unique_lock lock(state->mutex);
            if (state->held)
                return;
            state->held = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, stop, HoldAtMost, [] { return false; });
            state->stopped = stop.stop_requested();
        };
    }
    bool isHeld() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->held;
    }
    bool wasStopped() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->stopped;
    }
    // The hook is copied into the window and into the listing's thread; only this copy is left once both
    // are gone.
    bool onlyCopyLeft() const { return m_state.use_count() == 1; }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool held = false;
        bool stopped = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Each node's relative path and icon, in pre-order.
QStringList nodesOf(const library::LibraryTree &tree)
{
    QStringList nodes;
    for (library::NodeIndex node = 0; node < tree.size(); ++node)
        nodes << tree.relativePath(node) + u' ' + QString::number(static_cast<int>(tree.icon(node)));
    return nodes;
}

// 刷新 while the listing after the first paint still runs stops that listing and lists the disk at once; the
// tree is then the one a refresh makes, also after the stopped listing's end.
TEST_F(FirstLevels, RefreshStopsTheRunningListing)
{
    HeldListing listing;
    createWindow({}, listing.hook());
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing.isHeld(); }));
    writeFile(QStringLiteral("Work/2024/Q1/later.txt"), "later");

    QTest::mouseClick(find<QToolButton>("ToolButton3"), Qt::LeftButton);
    EXPECT_TRUE(listing.wasStopped());
    ASSERT_TRUE(m_form->libraryListed());
    const QStringList refreshed = nodesOf(library::buildLibraryTree(root()));
    EXPECT_EQ(nodesOf(model().tree()), refreshed);
    QCoreApplication::processEvents();
    EXPECT_EQ(nodesOf(model().tree()), refreshed);
    EXPECT_TRUE(m_log.isEmpty());
}

// A window closed while the listing runs stops it, and its thread ends with the window.
TEST_F(FirstLevels, ClosingTheWindowStopsTheListing)
{
    HeldListing listing;
    createWindow({}, listing.hook());
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing.isHeld(); }));
    m_form->close();
    m_form.reset();
    EXPECT_TRUE(listing.wasStopped());
    EXPECT_TRUE(listing.onlyCopyLeft());
}

// The find bar, made just after the first paint, and the folder watches, taken with the whole tree, come also
// when a command listed the whole library before that paint.
TEST_F(FirstLevels, FindBarAndWatchesComeAfterAnEarlyCommand)
{
    createWindow();
    m_form->ToolButton1Click();
    ASSERT_TRUE(m_form->libraryListed());
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->fullySetUp(); }));

    writeFile(QStringLiteral("Work/2024/Q1/later.txt"), "later");
    EXPECT_TRUE(QTest::qWaitFor([this] { return nodeAt(QStringLiteral("Work/2024/Q1/later.txt")).isValid(); }, 3000));

    editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == editor(); }));
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find<QWidget>("FindBar")->isVisible());
    EXPECT_TRUE(m_log.isEmpty());
}

// A command that needs the whole tree, run before the window was ever painted, finds the deep note.
struct EarlyCommand {
    const char *name;
    std::function<void(ui::TForm1 &, QComboBox &)> run;
    bool selectsTheNote; // else: expands down to it
};

class CommandBeforeFirstPaint : public FirstLevels, public ::testing::WithParamInterface<EarlyCommand> {};

TEST_P(CommandBeforeFirstPaint, SeesTheWholeLibrary)
{
    createWindow();
    GetParam().run(*m_form, *searchBox());
    EXPECT_TRUE(m_form->libraryListed());
    const QModelIndex deep = nodeAt(QString::fromLatin1(DeepNote));
    ASSERT_TRUE(deep.isValid());
    if (GetParam().selectsTheNote) {
        EXPECT_EQ(tree()->currentIndex(), deep);
    } else {
        EXPECT_TRUE(tree()->isExpanded(deep.parent()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandBeforeFirstPaint,
    ::testing::Values(EarlyCommand{"Search",
                                   [](ui::TForm1 &form, QComboBox &box) {
                                       box.setEditText(QStringLiteral("deep"));
                                       form.ToolButton4Click();
                                   },
                                   true},
                      EarlyCommand{"ExpandAll", [](ui::TForm1 &form, QComboBox &) { form.ToolButton1Click(); }, false},
                      EarlyCommand{"FullTextResult",
                                   [](ui::TForm1 &form, QComboBox &) {
                                       form.fullTextMatchChosen({QString::fromLatin1(DeepNote), 1, 0, 4});
                                   },
                                   true}),
    testsupport::RowName());

} // namespace
