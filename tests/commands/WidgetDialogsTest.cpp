#include "support/Printers.h"
#include "ui/commands/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::PrintTo;

// Runs act on the modal box as soon as it shows, from inside the box's own event loop. Should act leave the
// box open (a failed expectation on the way), it is rejected so the test cannot hang.
void onNextModal(const std::function<void(QWidget *)> &act)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        act(box);
        if (box->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(box))
                dialog->reject();
    });
    poll->start();
}

QStringList buttonTexts(QWidget *box)
{
    QStringList texts;
    for (QPushButton *button : box->findChildren<QPushButton *>())
        texts << button->text().remove(u'&');
    texts.sort();
    return texts;
}

QPushButton *buttonWithText(QWidget *box, const QString &text)
{
    for (QPushButton *button : box->findChildren<QPushButton *>())
        if (button->text().remove(u'&') == text)
            return button;
    return nullptr;
}

TEST(InputDialog, ShowsCaptionPromptAndSelectedPreset)
{
    ui::WidgetDialogs dialogs(nullptr);
    onNextModal([](QWidget *box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("请输入新目录名称"));
        const auto labels = box->findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first()->text(), QStringLiteral("目录名称："));
        auto *field = box->findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("一级目录"));
        EXPECT_EQ(field->selectedText(), QStringLiteral("一级目录"));
        EXPECT_EQ(field->maxLength(), 255);
        EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel", "OK"}));
        QPushButton *okButton = buttonWithText(box, "OK");
        ASSERT_NE(okButton, nullptr);
        EXPECT_TRUE(okButton->isDefault());
        QTest::keyClicks(field, QStringLiteral(" Archive "));
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.askText("请输入新目录名称", "目录名称：", "一级目录"), QStringLiteral(" Archive "));
}

struct CloseCase {
    const char *name;
    std::function<void(QWidget *)> close;
};

class InputDialogClosed : public testing::TestWithParam<CloseCase> {};

// However the dialog goes away without OK, the caller gets the preset, not what was typed.
TEST_P(InputDialogClosed, GivesThePresetBack)
{
    ui::WidgetDialogs dialogs(nullptr);
    onNextModal([row = GetParam()](QWidget *box) {
        QTest::keyClicks(box->findChild<QLineEdit *>(), QStringLiteral("typed"));
        row.close(box);
    });
    EXPECT_EQ(dialogs.askText("c", "p", "preset"), QStringLiteral("preset"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, InputDialogClosed,
    testing::Values(CloseCase{"escape",
                              [](QWidget *box) { QTest::keyClick(box->findChild<QLineEdit *>(), Qt::Key_Escape); }},
                    CloseCase{"cancel", [](QWidget *box) { buttonWithText(box, "Cancel")->click(); }},
                    CloseCase{"close", [](QWidget *box) { box->close(); }}),
    testsupport::RowName());

TEST(InputDialog, LongPresetIsCutInTheFieldButGivenBackWhole)
{
    ui::WidgetDialogs dialogs(nullptr);
    const QString preset(300, u'x');
    onNextModal([](QWidget *box) {
        EXPECT_EQ(box->findChild<QLineEdit *>()->text().size(), 255);
        QTest::keyClick(box->findChild<QLineEdit *>(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.askText("c", "p", preset), preset);
}

struct OkBoxCase {
    const char *name;
    std::function<void(ui::Dialogs &)> show;
    QString text;
    QMessageBox::Icon icon;
};

class OkBoxes : public testing::TestWithParam<OkBoxCase> {};

TEST_P(OkBoxes, CaptionIconAndOneOkButton)
{
    ui::WidgetDialogs dialogs(nullptr);
    onNextModal([row = GetParam()](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Quillmere"));
        EXPECT_EQ(box->text(), row.text);
        EXPECT_EQ(box->icon(), row.icon);
        EXPECT_EQ(buttonTexts(box), QStringList{"OK"});
        buttonWithText(box, "OK")->click();
    });
    GetParam().show(dialogs);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OkBoxes,
    testing::Values(
        OkBoxCase{"message", [](ui::Dialogs &d) { d.message("创建成功"); }, "创建成功", QMessageBox::NoIcon},
        OkBoxCase{"error", [](ui::Dialogs &d) { d.error("Cannot create file \"/x/a.txt\". Permission denied"); },
                  "Cannot create file \"/x/a.txt\". Permission denied.", QMessageBox::Critical}),
    testsupport::RowName());

struct ConfirmCase {
    const char *name;
    std::function<void(QMessageBox *)> answer;
    bool confirmed;
};

class ConfirmBox : public testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmBox, OnlyOkConfirms)
{
    ui::WidgetDialogs dialogs(nullptr);
    onNextModal([row = GetParam()](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("系统提示"));
        EXPECT_EQ(box->text(), QStringLiteral("确认要删除该文件吗？"));
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel", "OK"}));
        row.answer(box);
    });
    EXPECT_EQ(dialogs.confirm("确认要删除该文件吗？"), GetParam().confirmed);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmBox,
    testing::Values(ConfirmCase{"ok", [](QMessageBox *box) { buttonWithText(box, "OK")->click(); }, true},
                    ConfirmCase{"cancel", [](QMessageBox *box) { buttonWithText(box, "Cancel")->click(); }, false},
                    ConfirmCase{"escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, false}),
    testsupport::RowName());

struct DotCase {
    const char *name;
    QString text;
    QString shown;
};

class ErrorBoxText : public testing::TestWithParam<DotCase> {};

TEST_P(ErrorBoxText, AppendsADotAfterCodesAboveTheDot)
{
    EXPECT_EQ(ui::errorBoxText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorBoxText,
                         testing::Values(DotCase{"letter", "denied", "denied."}, DotCase{"dot", "done.", "done."},
                                         DotCase{"slash", "ends/", "ends/."}, DotCase{"hyphen", "ends-", "ends-"},
                                         DotCase{"exclamation", "ends!", "ends!"},
                                         DotCase{"parenthesis", "ends)", "ends)"}, DotCase{"quote", "ends\"", "ends\""},
                                         DotCase{"digit", "7", "7."}, DotCase{"cjk", "失败", "失败."},
                                         DotCase{"empty", "", ""}),
                         testsupport::RowName());

// A short message must not make the box narrower than its caption and the title bar's buttons, which the
// window manager would otherwise cut to "Q… re".
struct ShortBox {
    const char *name;
    std::function<void(ui::Dialogs &)> show;
};

class ShortBoxWidth : public testing::TestWithParam<ShortBox> {};

TEST_P(ShortBoxWidth, LeavesRoomForTheCaption)
{
    constexpr int TitleBarButtons = 3 * 40;
    ui::WidgetDialogs dialogs(nullptr);
    onNextModal([](QWidget *box) {
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        EXPECT_GE(box->width(), title.horizontalAdvance(box->windowTitle()) + TitleBarButtons);
        qobject_cast<QDialog *>(box)->reject();
    });
    GetParam().show(dialogs);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShortBoxWidth,
                         testing::Values(ShortBox{"message", [](ui::Dialogs &d) { d.message("修改成功"); }},
                                         ShortBox{"confirm", [](ui::Dialogs &d) { d.confirm("确认要删除该文件吗？"); }},
                                         ShortBox{"error", [](ui::Dialogs &d) { d.error("x"); }}),
                         [](const auto &test) { return std::string(test.param.name); });

// A long message, as the conflict copy's, wraps inside the box and is shown whole.
TEST(LongBoxText, WrapsAndShowsEveryLine)
{
    const QString text = QStringLiteral("该笔记已被其他程序修改,为免覆盖未保存。编辑器中的内容已另存为 "
                                        "\"big20 (冲突副本 20261216-111450).txt\"。请刷新目录树后查看");
    ui::WidgetDialogs dialogs(nullptr);
    onNextModal([&](QWidget *box) {
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QRect needed =
            label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.height(), label->height()) << "the text is cut at the label's edge";
        EXPECT_LE(label->geometry().right(), box->width());
        qobject_cast<QDialog *>(box)->reject();
    });
    dialogs.error(text);
}

} // namespace
