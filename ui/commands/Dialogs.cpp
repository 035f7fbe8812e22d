#include "ui/commands/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace ui {
namespace {

constexpr QStringView BoxCaption = u"Quillmere";
constexpr QStringView ConfirmCaption = u"系统提示";

// Room beside the caption for the window manager's title bar buttons and margins.
constexpr int TitleBarAllowance = 160;

// QMessageBox sizes itself to its text, and a box saying "修改成功" is narrower than the window manager
// needs for the caption and its buttons, which then cut the caption. An empty row as wide as they need sets
// the least width; a minimum width on the text label instead would stop the box from wrapping a long text,
// which then showed cut off.
void keepCaptionWhole(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int width = title.horizontalAdvance(box.windowTitle()) + TitleBarAllowance;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    keepCaptionWhole(box);
    return box.exec();
}

// A line edit, not QInputDialog: the dialog must give the preset back on Cancel, cap the length and carry
// the button texts "OK" and "Cancel" whatever translation is loaded.
class TextInputDialog : public QDialog {
public:
    TextInputDialog(QWidget *parent, const QString &caption, const QString &prompt, const QString &preset)
        : QDialog(parent)
    {
        setWindowTitle(caption);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(prompt, this));
        m_field = new QLineEdit(this);
        m_field->setMaxLength(InputMaxLength);
        m_field->setText(preset);
        m_field->selectAll();
        layout->addWidget(m_field);

        auto *buttons = new QDialogButtonBox(this);
        QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        ok->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        m_field->setFocus();
    }

    QString text() const { return m_field->text(); }

private:
    QLineEdit *m_field = nullptr;
};

} // namespace

QString errorBoxText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

WidgetDialogs::WidgetDialogs(QWidget *parent)
    : m_parent(parent)
{}

QString WidgetDialogs::askText(const QString &caption, const QString &prompt, const QString &preset)
{
    TextInputDialog dialog(m_parent, caption, prompt, preset);
    return dialog.exec() == QDialog::Accepted ? dialog.text() : preset;
}

void WidgetDialogs::message(const QString &text)
{
    showBox(m_parent, QMessageBox::NoIcon, BoxCaption.toString(), text, QMessageBox::Ok);
}

bool WidgetDialogs::confirm(const QString &question)
{
    return showBox(m_parent, QMessageBox::Information, ConfirmCaption.toString(), question,
                   QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void WidgetDialogs::error(const QString &text)
{
    showBox(m_parent, QMessageBox::Critical, BoxCaption.toString(), errorBoxText(text), QMessageBox::Ok);
}

// Shown beside the window without activating it: the editor keeps the keyboard, the box stays until closed.
void WidgetDialogs::errorWhileTyping(const QString &text)
{
    auto *box =
        new QMessageBox(QMessageBox::Critical, BoxCaption.toString(), errorBoxText(text), QMessageBox::Ok, m_parent);
    keepCaptionWhole(*box);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace ui
