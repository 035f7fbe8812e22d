#include "ui/look/PictureRender.h"

#include <QPainter>
#include <QSvgRenderer>

namespace ui {

QImage renderPicture(QSvgRenderer &renderer, QSize size)
{
    QSize fitted = renderer.defaultSize();
    if (!fitted.isNull())
        fitted.scale(size, Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return QImage();
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace ui
