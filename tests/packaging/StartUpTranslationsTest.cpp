/*
 * Runs the program's start-up preparation on the test process's own QApplication, then compares
 * the button texts of a message box and the context menu of a line edit with the expected Chinese.
 */
#include "app/StartUp.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

// After the program's start-up preparation, what Qt itself shows speaks the window's Chinese.
namespace {

TEST(StartUpPreparation, QtsOwnTextsAreChinese)
{
    prepareApplication(*qApp);
    // The tests after this one see Qt's English again.
    const auto removeTranslators = qScopeGuard([] {
        // findChildren returns its own list, so deleting the translators while looping over it
        // does not disturb the loop.
        for (QTranslator *translator : qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    QMessageBox box(QMessageBox::Information, QStringLiteral("系统提示"), QStringLiteral("确认要删除该文件吗？"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));

    QLineEdit edit(QStringLiteral("text"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // An action text such as "复制(&C)", a tab and the shortcut is reduced to "复制(C)": the mnemonic
    // sign goes, and so does everything from the tab on.
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_EQ(texts, (QStringList{"撤消(U)", "重做(R)", "剪切(T)", "复制(C)", "粘贴(P)", "删除", "全选"}));
}

} // namespace
