#pragma once

#include <QMargins>
#include <QRect>

class QToolBar;
class QWidget;

namespace ui {

// The geometry of a window's client area of `wanted` size with the window manager's `frame` around it: the
// whole framed window centred in `available` (the screen's area left free by panels), shrunk to fit when
// larger but never below `minimum`, and never with its top-left corner outside it, so the caption and the
// search box stay within reach.
QRect placeOnScreen(QSize wanted, QSize minimum, const QRect &available, const QMargins &frame = {});

// Places `window` with placeOnScreen on its screen now, and once more when it is first shown, when the
// frame that the window system puts around it is known.
void keepOnScreen(QWidget &window, QSize wanted);

// Makes the tool bar exactly as high as its buttons: no frame or margin around them, also after a style
// change (the tool bar's layout takes its margins from the style each time).
void keepHeightOfButtons(QToolBar &toolBar, int height);

} // namespace ui
