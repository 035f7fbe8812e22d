#pragma once

class QProcessEnvironment;

namespace ui {

// Printed on standard error when the program is started where it cannot show its window.
inline constexpr char NoDisplayMessage[] =
    "Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)";

// True when the platform Qt would use needs a display server (X11 or Wayland, the default when
// QT_QPA_PLATFORM is unset) and neither DISPLAY nor WAYLAND_DISPLAY names one. Qt itself would abort there
// with a long message about plugins; platforms that draw elsewhere (offscreen, vnc...) need neither.
bool lacksDisplay(const QProcessEnvironment &environment);

} // namespace ui
