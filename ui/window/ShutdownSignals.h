#pragma once

#include "ui/commands/Dialogs.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace ui {

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, `kill`, Ctrl+C, a closed terminal) end the program the way
// the window's close button does: the window closes, the event loop ends with exit status 0, and whoever
// owns the window then lets the write in flight and the newest text reach the disk. A modal box still open
// does not keep the program running.
//
// The handlers only write the signal's number to a socket; the window closes later, on the UI thread, when
// the event loop reads it. Keys and clicks that reached the program before the signal are handled first.
// beforeClosing runs first of all (main turns the boxes off with it: nobody may be there to answer them).
// The handlers stay installed until the window is destroyed, so a second signal while the last write ends
// cannot cut it short; the dispositions found before are then restored.
// One window at a time.
void closeOnShutdownSignals(QWidget &window, std::function<void()> beforeClosing = {});

// The window's boxes while the program runs. Once it ends (the event loop is done, or routeToStandardError
// was called) nobody may be there to answer, and a box would keep the program alive: messages and errors
// then go to standard error, a question is declined and an input dialog gives its preset back.
class DialogsUntilShutdown : public Dialogs {
public:
    // Shows boxes through boxes; by default the real ones, centred on the screen.
    explicit DialogsUntilShutdown(std::shared_ptr<Dialogs> boxes = nullptr);
    ~DialogsUntilShutdown() override;
    DialogsUntilShutdown(const DialogsUntilShutdown &) = delete;
    DialogsUntilShutdown &operator=(const DialogsUntilShutdown &) = delete;

    void setBoxes(std::shared_ptr<Dialogs> boxes) { m_boxes = std::move(boxes); }
    void routeToStandardError() { m_ended = true; }

    QString askText(const QString &caption, const QString &prompt, const QString &preset) override;
    void message(const QString &text) override;
    bool confirm(const QString &question) override;
    void error(const QString &text) override;
    void errorWhileTyping(const QString &text) override;

private:
    std::shared_ptr<Dialogs> m_boxes;
    bool m_ended = false;
    QMetaObject::Connection m_loopEnded;
};

} // namespace ui
