#pragma once

class QApplication;

// Everything the program sets on the application object before its first window: the name (also the X11
// window class that the desktop entry's StartupWMClass names), the desktop entry's file name, the window
// icon and the "Turquoise Gray" look. The program and the start-up benchmark share it, so the benchmark
// times the same start.
void prepareApplication(QApplication &app);
