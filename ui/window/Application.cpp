#include "ui/window/Application.h"

#include "ui/commands/Dialogs.h"

#include <exception>

namespace ui {

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        WidgetDialogs(activeWindow()).error(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        WidgetDialogs(activeWindow()).error(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace ui
