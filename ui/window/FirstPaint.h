#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs work once, from the event loop, just after window has been painted for the first time: what the
// first sight of the window does not need can wait until then. Nothing runs if the window goes first.
void afterFirstPaint(QWidget &window, std::function<void()> work);

} // namespace ui
