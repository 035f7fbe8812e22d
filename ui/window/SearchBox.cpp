#include "ui/window/SearchBox.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

// On Linux Qt's combo box reads its text as its name and expects a label beside it; the search box has
// none, so a screen reader hears its own name ("查询框") and its text as the value.
class SearchBoxAccessible : public QAccessibleWidget {
public:
    explicit SearchBoxAccessible(QWidget *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const QComboBox *>(widget())->currentText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *searchBoxAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(SearchBox::staticMetaObject.className()) && object->isWidgetType())
        return new SearchBoxAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

SearchBox::SearchBox(QWidget *parent)
    : QComboBox(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(searchBoxAccessible), true);
    Q_UNUSED(factoryInstalled);
    setEditable(true);
    setInsertPolicy(NoInsert);
    lineEdit()->installEventFilter(this);
}

bool SearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QComboBox::eventFilter(watched, event);
}

void SearchBox::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event->key());
    QComboBox::keyPressEvent(event);
}

} // namespace ui
