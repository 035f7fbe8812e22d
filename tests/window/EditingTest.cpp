#include "WindowFixture.h"

#include "support/Eventually.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>

namespace {

using testsupport::ByteOrderMark;
using testsupport::PrintTo;
using testsupport::RowName;

const QString Loaded = QStringLiteral("加载完成...");
const QString Unreadable = QStringLiteral("无法以UTF-8读取该笔记,只读");

class Editing : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("a.txt"), ByteOrderMark + "alpha\r\nbeta");
        writeFile(QStringLiteral("Work/2020/plan.txt"), "plan\n");
        makeFolder(QStringLiteral("x.txt"));
        writeFile(QStringLiteral("gbk.txt"), "\xD6\xD0\xCE"); // GBK cut short: neither UTF-8 nor GB18030
        writeFile(QStringLiteral("utf16.txt"), QByteArray("\xFF\xFE\x61\x00", 4));
        openWindow();
    }

    void expectItems(bool note)
    {
        for (const char *name : {"N3", "N4", "N2", "N5"})
            EXPECT_EQ(item(name)->isEnabled(), note) << name;
        for (const char *name : {"N10", "N13", "N6", "N18", "XT1", "N1"})
            EXPECT_EQ(item(name)->isEnabled(), !note) << name;
    }
};

struct NoteClick {
    const char *name;
    QString relative;
    QString text;
};

class ClickOnNote : public Editing, public ::testing::WithParamInterface<NoteClick> {};

TEST_P(ClickOnNote, ReadsItAndOffersTheNoteCommands)
{
    clickNode(GetParam().relative);
    const QString path = root() + GetParam().relative;
    EXPECT_EQ(m_form->currentPath(), path);
    EXPECT_EQ(status(1), path);
    EXPECT_EQ(status(0), Loaded);
    EXPECT_EQ(editor()->text(), GetParam().text);
    EXPECT_FALSE(editor()->isReadOnly());
    expectItems(true);
}

INSTANTIATE_TEST_SUITE_P(
    Window, ClickOnNote,
    ::testing::Values(NoteClick{"TopLevel", QStringLiteral("a.txt"), QStringLiteral("alpha\nbeta")},
                      NoteClick{"Nested", QStringLiteral("Work/2020/plan.txt"), QStringLiteral("plan\n")}),
    RowName());

TEST_F(Editing, FolderClickKeepsTheTextReadOnlyAndOffersTheFolderCommands)
{
    clickNode(QStringLiteral("a.txt"));
    clickNode(QStringLiteral("Work"));
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("Work"));
    EXPECT_EQ(status(1), root() + QStringLiteral("Work"));
    expectItems(false);
    EXPECT_EQ(editor()->text(), QStringLiteral("alpha\nbeta"));
    EXPECT_TRUE(editor()->isReadOnly());
    typeInEditor(QStringLiteral("zz"));
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark + "alpha\r\nbeta");
    EXPECT_EQ(editor()->text(), QStringLiteral("alpha\nbeta"));
    // The refused keys are not lost without a word: the status bar says why.
    EXPECT_EQ(status(0), QStringLiteral("只读:请在左侧目录树中点击笔记后再编辑"));
}

TEST_F(Editing, EmptyAreaClickReadsTheCurrentNoteAgain)
{
    clickNode(QStringLiteral("a.txt"));
    editor()->setCursorPosition(1, 2);
    writeFile(QStringLiteral("a.txt"), ByteOrderMark + "fresh");
    clickEmptyTreeArea();
    EXPECT_EQ(editor()->text(), QStringLiteral("fresh"));
    int line = -1, column = -1;
    editor()->getCursorPosition(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    EXPECT_FALSE(editor()->isUndoAvailable());
    EXPECT_EQ(status(0), Loaded);
}

TEST_F(Editing, EmptyAreaClickWithoutCurrentNodeOnlyEndsLoading)
{
    clickEmptyTreeArea();
    EXPECT_EQ(m_form->currentPath(), QString());
    EXPECT_EQ(status(0), Loaded);
    EXPECT_EQ(status(1), QString());
}

TEST_F(Editing, FolderNamedLikeANoteFailsToReadAndKeepsTheItems)
{
    clickNode(QStringLiteral("Work"));
    clickNode(QStringLiteral("x.txt"));
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("x.txt"));
    EXPECT_EQ(status(0), Unreadable);
    expectItems(false);
    EXPECT_TRUE(m_log.isEmpty());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("x.txt")).isDir());
}

class UnreadableNote : public Editing, public ::testing::WithParamInterface<const char *> {};

TEST_P(UnreadableNote, EmptiesTheEditorSilentlyAndNeverWritesIt)
{
    const QString name = QString::fromLatin1(GetParam());
    const QByteArray before = readFile(name);
    clickNode(QStringLiteral("a.txt"));
    clickNode(name);
    EXPECT_TRUE(m_log.isEmpty());
    EXPECT_EQ(m_form->currentPath(), root() + name);
    EXPECT_EQ(status(1), root() + name);
    EXPECT_EQ(status(0), Unreadable);
    EXPECT_EQ(editor()->text(), QString());
    EXPECT_TRUE(editor()->isReadOnly());
    typeInEditor(QStringLiteral("typed"));
    m_form->ToolButton6Click();
    EXPECT_EQ(readFile(name), before);
}

INSTANTIATE_TEST_SUITE_P(Window, UnreadableNote, ::testing::Values("gbk.txt", "utf16.txt"),
                         [](const auto &row) { return testsupport::testName(row.param); });

TEST_F(Editing, DeletedNoteIsNotCreatedAgainByAClick)
{
    QFile::remove(root() + QStringLiteral("a.txt"));
    clickNode(QStringLiteral("a.txt"));
    typeInEditor(QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("a.txt")));
}

struct BreakForm {
    const char *name;
    QByteArray before;
    QByteArray after; // once "X" is typed at the start
};

class TypingWrites : public Editing, public ::testing::WithParamInterface<BreakForm> {};

TEST_P(TypingWrites, TheMarkAndTheNotesOwnBreaks)
{
    writeFile(QStringLiteral("form.txt"), GetParam().before);
    m_form->ToolButton3Click();
    clickNode(QStringLiteral("form.txt"));
    typeInEditor(QStringLiteral("X"));
    EXPECT_EVENTUALLY_EQ(readFile(QStringLiteral("form.txt")), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Window, TypingWrites,
                         ::testing::Values(BreakForm{"Lf", "a\nb", ByteOrderMark + "Xa\nb"},
                                           BreakForm{"Cr", "a\rb\r", ByteOrderMark + "Xa\rb\r"},
                                           BreakForm{"CrLf", ByteOrderMark + "a\r\nb", ByteOrderMark + "Xa\r\nb"},
                                           BreakForm{"LineSeparator",
                                                     "a\xE2\x80\xA8"
                                                     "b",
                                                     ByteOrderMark
                                                         + "Xa\xE2\x80\xA8"
                                                           "b"}),
                         RowName());

// A backup or sync tool sees no change where the user made none: no mark added, no breaks normalised.
TEST_F(Editing, AMouseClickAloneWritesNothing)
{
    writeFile(QStringLiteral("mixed.txt"), "a\nb\r\nc");
    m_form->ToolButton3Click();
    clickNode(QStringLiteral("mixed.txt"));
    const QDateTime before = QFileInfo(root() + QStringLiteral("mixed.txt")).lastModified();
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
    QTest::keyClick(editor(), Qt::Key_Down);
    m_form.reset(); // closing writes what is unwritten, and nothing else
    EXPECT_EQ(readFile(QStringLiteral("mixed.txt")), "a\nb\r\nc");
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("mixed.txt")).lastModified(), before);
}

TEST_F(Editing, AnEmptiedNoteIsTheMarkAlone)
{
    clickNode(QStringLiteral("a.txt"));
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_EVENTUALLY_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark);
}

TEST_F(Editing, AReadOnlyNoteShowsTheErrorOnEveryReleaseAndKeepsItsBytes)
{
    QFile::setPermissions(root() + QStringLiteral("a.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    clickNode(QStringLiteral("a.txt"));
    typeInEditor(QStringLiteral("X"));
    const QString error =
        QStringLiteral("error Cannot create file \"%1\". Permission denied").arg(root() + QStringLiteral("a.txt"));
    EXPECT_EVENTUALLY_EQ(m_log.count(error), 1);
    typeInEditor(QStringLiteral("Y"));
    EXPECT_EVENTUALLY_EQ(m_log.count(error), 2);
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark + "alpha\r\nbeta");
}

TEST_F(Editing, NothingIsWrittenAfterARefresh)
{
    clickNode(QStringLiteral("a.txt"));
    m_form->ToolButton3Click();
    EXPECT_EQ(m_form->currentPath(), QString());
    EXPECT_EQ(editor()->text(), QStringLiteral("alpha\nbeta"));
    typeInEditor(QStringLiteral("X"));
    EXPECT_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark + "alpha\r\nbeta");
    EXPECT_EQ(status(1), root() + QStringLiteral("a.txt"));
    for (const char *name : {"N1", "N2", "N3", "N4", "N5", "N6", "N10", "N18", "XT1"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
}

TEST_F(Editing, PasteWithAnEmptyClipboardWritesNothing)
{
    writeFile(QStringLiteral("plain.txt"), "abc");
    m_form->ToolButton3Click();
    clickNode(QStringLiteral("plain.txt"));
    QGuiApplication::clipboard()->clear();
    m_form->ToolButton6Click();
    m_form.reset();
    EXPECT_EQ(readFile(QStringLiteral("plain.txt")), "abc");
}

// Another program saves the open note (a new file renamed over it) or deletes it: the editor follows without
// a box, and the status bar says what happened.
TEST_F(Editing, TheOpenNoteFollowsTheDisk)
{
    clickNode(QStringLiteral("a.txt"));
    writeFile(QStringLiteral("sync.tmp"), ByteOrderMark + "from\r\nelsewhere");
    ASSERT_EQ(::rename(QFile::encodeName(root() + QStringLiteral("sync.tmp")).constData(),
                       QFile::encodeName(root() + QStringLiteral("a.txt")).constData()),
              0);
    EXPECT_EVENTUALLY_EQ(editor()->text(), QStringLiteral("from\nelsewhere"));
    EXPECT_EQ(status(0), QStringLiteral("已载入其他程序的修改"));

    ASSERT_TRUE(QFile::remove(root() + QStringLiteral("a.txt")));
    EXPECT_EVENTUALLY_EQ(status(0), QStringLiteral("该笔记已被其他程序删除"));
    EXPECT_EQ(editor()->text(), QStringLiteral("from\nelsewhere"));
    EXPECT_TRUE(editor()->isReadOnly());
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(Editing, PasteInsertsTheClipboardAndWrites)
{
    clickNode(QStringLiteral("a.txt"));
    QGuiApplication::clipboard()->setText(QStringLiteral("中文"));
    m_form->ToolButton6Click();
    EXPECT_EVENTUALLY_EQ(readFile(QStringLiteral("a.txt")), ByteOrderMark + "中文alpha\r\nbeta");
}

TEST_F(Editing, CopyAllInAnEmptyEditorLeavesTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    m_form->ToolButton5Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
}

TEST_F(Editing, CopyAllCopiesTheWholeNote)
{
    clickNode(QStringLiteral("a.txt"));
    m_form->ToolButton5Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbeta"));
    EXPECT_TRUE(editor()->hasSelectedText());
}

TEST_F(Editing, CopySelectionWithNothingSelectedEmptiesTheClipboard)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    clickNode(QStringLiteral("a.txt"));
    m_form->N11Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(status(1), QStringLiteral("选中内容已复制剪切板."));
}

TEST_F(Editing, CopySelectionCopiesTheSelection)
{
    clickNode(QStringLiteral("a.txt"));
    editor()->setSelection(0, 1, 1, 2);
    m_form->N11Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("lpha\nbe"));
}

class Search : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Jobs/plan.txt"), ByteOrderMark);
        writeFile(QStringLiteral("myplan.txt"), ByteOrderMark);
        writeFile(QStringLiteral("Deep/A/B/deepnote.txt"), ByteOrderMark);
        writeFile(QStringLiteral("Top/inside.txt"), ByteOrderMark);
        openWindow();
    }
    QString selectedName() const
    {
        const QModelIndexList selected = tree()->selectionModel()->selectedRows();
        return selected.size() == 1 ? selected.first().data().toString() : QString();
    }
};

struct SearchCase {
    const char *name;
    QString text;
    QString selected; // empty: nothing selected
    QString expanded; // a folder that ends open, by relative path
    bool message;
};

class SearchTable : public Search, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTable, SelectsTheFirstMatchInPreOrder)
{
    const SearchCase &c = GetParam();
    searchBox()->setEditText(c.text);
    m_form->ToolButton4Click();
    EXPECT_EQ(selectedName(), c.selected);
    EXPECT_EQ(m_log, c.message ? QStringList{QStringLiteral("message 请输入查询关键词.")} : QStringList{});
    if (!c.expanded.isEmpty()) {
        EXPECT_TRUE(tree()->isExpanded(nodeAt(c.expanded)));
    }
    if (!c.selected.isEmpty()) {
        EXPECT_EQ(QApplication::focusWidget(), tree());
    }
    EXPECT_EQ(m_form->currentPath(), QString());
    EXPECT_EQ(searchBox()->currentText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Window, SearchTable,
    ::testing::Values(
        SearchCase{"PreOrderFirst", QStringLiteral("plan"), QStringLiteral("plan.txt"), QStringLiteral("Jobs"), false},
        SearchCase{"CaseMatters", QStringLiteral("Plan"), QString(), QString(), false},
        SearchCase{"Placeholder", QStringLiteral("查询..."), QString(), QString(), true},
        SearchCase{"EmptyBox", QString(), QString(), QString(), true},
        SearchCase{"ThreeLevelsDown", QStringLiteral("deepnote"), QStringLiteral("deepnote.txt"),
                   QStringLiteral("Deep/A/B"), false},
        SearchCase{"TopLevelFolderOpened", QStringLiteral("Top"), QStringLiteral("Top"), QStringLiteral("Top"), false}),
    RowName());

TEST_F(Search, EnterInTheBoxRunsIt)
{
    searchBox()->lineEdit()->clear();
    searchBox()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("myplan"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(selectedName(), QStringLiteral("myplan.txt"));
    EXPECT_EQ(searchBox()->count(), 0);
}

TEST_F(Search, DoubleClickEmptiesTheBox)
{
    QTest::mouseDClick(searchBox()->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(searchBox()->currentText(), QString());
    m_form->ToolButton4Click();
    EXPECT_EQ(m_log, QStringList{QStringLiteral("message 请输入查询关键词.")});
}

TEST_F(Search, ExpandAllThenCollapseRebuildsClosed)
{
    m_form->ToolButton1Click();
    EXPECT_TRUE(tree()->isExpanded(nodeAt(QStringLiteral("Deep/A/B"))));
    m_form->ToolButton2Click();
    EXPECT_FALSE(tree()->isExpanded(nodeAt(QStringLiteral("Deep"))));
    EXPECT_TRUE(tree()->selectionModel()->selectedRows().isEmpty());
}

} // namespace
