#pragma once

#include <QImage>
#include <QSize>

class QSvgRenderer;

namespace ui {

// The picture drawn into an image of size pixels (its own proportions kept), the way Qt's SVG icons are
// drawn: premultiplied colours on a transparent ground. The build prepares the sizes the window uses with
// this same function, so a prepared picture and one drawn at run time are the same pixels.
QImage renderPicture(QSvgRenderer &renderer, QSize size);

} // namespace ui
