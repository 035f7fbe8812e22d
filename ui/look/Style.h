#pragma once

#include <QString>

#include <functional>

class QApplication;
class QMessageBox;

// The program's look: the "Turquoise Gray" style sheet and its palette.
namespace ui {

// Shows a message box that is already filled in. The program runs it modally; a test passes its own to read
// the box without a modal loop.
using ShowMessageBox = std::function<void(QMessageBox &box)>;

void execMessageBox(QMessageBox &box);

// Sets the "Turquoise Gray" sheet read from `resource`, and the palette that goes with it, on the whole
// application; call it before the first window exists so that every window and dialog wears it. When the sheet
// cannot be read (missing, unreadable or empty), the standard look stays, `show` gets the error box "Style
// 'Turquoise Gray' not found" (error icon, one Close button) and the result is false.
bool applyTurquoiseGray(QApplication &app, const QString &resource = QStringLiteral(":/resources/TurquoiseGray.qss"),
                        const ShowMessageBox &show = execMessageBox);

} // namespace ui
