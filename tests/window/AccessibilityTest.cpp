#include "WindowFixture.h"

#include "ui/look/Pictures.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// What a screen reader reads: every control the user reaches has a Chinese name, read through QAccessible
// as an assistive technology reads it.
namespace {

using ::PrintTo; // rows print by name

QString accessibleName(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

struct NamedControl {
    const char *name;
    const char *objectName;
    QString accessibleName;
};

class ReadAloud : public WindowTest, public ::testing::WithParamInterface<NamedControl> {
protected:
    void SetUp() override { openWindow(); }
};

TEST_P(ReadAloud, ControlHasItsChineseName)
{
    EXPECT_EQ(accessibleName(find<QWidget>(GetParam().objectName)), GetParam().accessibleName);
}

INSTANTIATE_TEST_SUITE_P(Window, ReadAloud,
                         ::testing::Values(NamedControl{"SearchBox", "ComboBox1", QStringLiteral("查询框")},
                                           NamedControl{"Tree", "TreeView1", QStringLiteral("目录树")},
                                           NamedControl{"Editor", "SynMemo1", QStringLiteral("笔记编辑区")},
                                           NamedControl{"ToolBar", "ToolBar1", QStringLiteral("工具栏")},
                                           NamedControl{"StatusBar", "StatusBar1", QStringLiteral("状态栏")}),
                         testsupport::RowName());

class ReadAloudWindow : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Work/plan.txt"), "\xEF\xBB\xBF");
        writeFile(QStringLiteral("Work_Attachments/list.csv"), "a,b");
        openWindow();
    }
};

TEST_F(ReadAloudWindow, EachToolButtonIsReadByItsCaption)
{
    const auto *toolBar = find<QToolBar>("ToolBar1");
    QStringList names;
    for (QAction *action : toolBar->actions())
        names << accessibleName(toolBar->widgetForAction(action));
    EXPECT_EQ(names, (QStringList{"刷新", "查询", "展开", "收缩", "复制", "粘贴", "更新"}));
}

TEST_F(ReadAloudWindow, TreeColumnHasANameInsteadOfANumber)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tree());
    ASSERT_NE(face, nullptr);
    QAccessibleTableInterface *table = face->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnDescription(0), QStringLiteral("名称"));
}

TEST_F(ReadAloudWindow, FolderWithAttachmentsShowsTheFolderMarker)
{
    const QIcon shown = nodeAt(QStringLiteral("Work")).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(shown.cacheKey(), ui::nodePicture(library::NodeIcon::Attachment, library::NodeKind::Folder).cacheKey());
}

// Every control in the tool bar, seen or not yet (the overflow button of a narrow window), has a name.
TEST_F(ReadAloudWindow, ToolBarHoldsNoUnnamedControl)
{
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(find<QToolBar>("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    QStringList unnamed;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *control = bar->child(i);
        if (control && control->role() != QAccessible::Separator && control->text(QAccessible::Name).isEmpty())
            unnamed << QString::fromLatin1(control->object()->metaObject()->className()) + u' '
                           + control->object()->objectName();
    }
    EXPECT_EQ(unnamed, QStringList());
    EXPECT_GE(bar->childCount(), 7);
}

// With the find bar (replace row included) and the full-text panel open, no button anywhere in the window is
// read as a button of nothing: the fields' clear buttons too.
TEST_F(ReadAloudWindow, NoButtonInTheWindowIsUnnamed)
{
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // A field's clear button shows once the field holds text.
    const QList<QLineEdit *> fields = m_form->findChildren<QLineEdit *>();
    for (QLineEdit *field : fields) {
        if (field->isVisibleTo(m_form.get()))
            QTest::keyClicks(field, QStringLiteral("x"));
    }
    QStringList unnamed;
    for (QAbstractButton *button : m_form->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(m_form.get()) && accessibleName(button).isEmpty())
            unnamed << QString::fromLatin1(button->metaObject()->className()) + QStringLiteral(" in ")
                           + button->parentWidget()->accessibleName();
    }
    EXPECT_EQ(unnamed, QStringList());
    EXPECT_GE(fields.size(), 3) << "the find, replace and full-text fields";
}

// A screen reader cannot see the pictures: each row says whether it is a folder or a note, by the node's
// kind, not by its name.
class ReadAloudKinds : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("Work/plan.txt"), "\xEF\xBB\xBF");
        makeFolder(QStringLiteral("Looks like a note.txt"));
        openWindow();
        tree()->expandAll();
    }
};

TEST_F(ReadAloudKinds, EachRowSaysFolderOrNote)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tree());
    ASSERT_NE(face, nullptr);
    QStringList rows;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *cell = face->child(i);
        if (cell && cell->role() == QAccessible::TreeItem)
            rows << cell->text(QAccessible::Name) + u' ' + cell->text(QAccessible::Description);
    }
    EXPECT_EQ(rows, (QStringList{"Looks like a note.txt 目录", "Work 目录", "plan.txt 笔记"}));
}

} // namespace
