#include "ui/window/SearchBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

SearchBox::SearchBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(NoInsert);
    lineEdit()->installEventFilter(this);
}

bool SearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonDblClick)
            emit doubleClicked();
        else if (event->type() == QEvent::KeyPress)
            emit keyDown(static_cast<QKeyEvent *>(event)->key());
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace ui
