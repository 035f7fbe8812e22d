#include "ui/look/Style.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPalette>

namespace ui {
namespace {

constexpr QStringView StyleName = u"Turquoise Gray";

// The sheet's turquoise, so that what Qt draws from the palette alone (the editor's reserved words, selections
// the sheet does not reach) matches what the sheet draws.
const QColor Turquoise(0x16, 0x80, 0x7c);

QString readSheet(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void setTurquoisePalette(QApplication &app)
{
    QPalette palette = app.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Turquoise);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    app.setPalette(palette);
}

void reportMissingStyle(const ShowMessageBox &show)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillmere"),
                    QStringLiteral("Style '%1' not found").arg(StyleName), QMessageBox::Close);
    show(box);
}

} // namespace

void execMessageBox(QMessageBox &box)
{
    box.exec();
}

bool applyTurquoiseGray(QApplication &app, const QString &resource, const ShowMessageBox &show)
{
    const QString sheet = readSheet(resource);
    if (sheet.trimmed().isEmpty()) {
        reportMissingStyle(show);
        return false;
    }
    setTurquoisePalette(app);
    app.setStyleSheet(sheet);
    return true;
}

} // namespace ui
