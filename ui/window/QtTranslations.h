#pragma once

#include <QString>

class QCoreApplication;

namespace ui {

// Qt's own texts in Simplified Chinese (Debian package qt6-translations-l10n), so that standard buttons, the
// line edits' context menus and the dock's buttons speak the window's language; the program's own texts are
// not translated. Call before the first window exists. Without the file the program goes on in Qt's English
// and says so once on standard error; returns whether the translations were installed.
bool installQtChineseTranslations(QCoreApplication &app);
// The same from folder instead of Qt's translations folder.
bool installQtChineseTranslations(QCoreApplication &app, const QString &folder);

inline constexpr QStringView QtChineseCatalogue = u"qtbase_zh_CN";

} // namespace ui
