/*
 * Loads Qt's Chinese catalogue into a translator; the one-argument overload only supplies Qt's
 * translations folder and leaves loading and failure handling to the other.
 */
#include "ui/window/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace ui {

bool installQtChineseTranslations(QCoreApplication &app)
{
    return installQtChineseTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool installQtChineseTranslations(QCoreApplication &app, const QString &folder)
{
    // installTranslator takes no ownership, so app is the parent: the translator must outlive this
    // call for its texts to stay in use.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QtChineseCatalogue.toString(), folder) || !QCoreApplication::installTranslator(translator)) {
        // Otherwise each failed call would leave an unused child on app until app is destroyed.
        delete translator;
        std::fprintf(stderr,
                     "Qt's Chinese translations (%s.qm in %s) could not be loaded; Qt's own texts stay English\n",
                     qPrintable(QtChineseCatalogue.toString()), qPrintable(folder));
        return false;
    }
    return true;
}

} // namespace ui
