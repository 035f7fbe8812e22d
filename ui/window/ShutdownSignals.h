#pragma once

class QWidget;

namespace ui {

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, `kill`, Ctrl+C, a closed terminal) end the program the way
// the window's close button does: the window closes, the event loop ends with exit status 0, and whoever
// owns the window then lets the write in flight and the newest text reach the disk. A modal box still open
// does not keep the program running.
//
// The handlers only write the signal's number to a socket; the window closes later, on the UI thread, when
// the event loop reads it. They stay installed until the window is destroyed, so a second signal while the
// last write ends cannot cut it short; the dispositions found before are then restored.
// One window at a time.
void closeOnShutdownSignals(QWidget &window);

} // namespace ui
