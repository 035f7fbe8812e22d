#include "app/StartUp.h"

#include "ui/look/Pictures.h"
#include "ui/look/Style.h"
#include "ui/window/QtTranslations.h"

#include <QApplication>

void prepareApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Wayland compositors match the window to quillmere.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    QApplication::setWindowIcon(ui::programIcon());
    ui::applyTurquoiseGray(app);
    ui::installQtChineseTranslations(app);
}
