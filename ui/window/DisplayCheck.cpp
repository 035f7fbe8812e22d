#include "ui/window/DisplayCheck.h"

#include <QProcessEnvironment>

namespace ui {

namespace {

bool needsDisplayServer(const QString &platform)
{
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

} // namespace

bool lacksDisplay(const QProcessEnvironment &environment)
{
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return false;
    // Qt tries the platforms of a ";" list in turn: one that needs no display server is enough.
    const QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platforms.isEmpty())
        return true;
    for (const QString &platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!needsDisplayServer(platform))
            return false;
    }
    return true;
}

} // namespace ui
