#pragma once

#include <QApplication>

namespace ui {

// The application object: an error that escapes an event handler ends that command and is shown in the
// error box; the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
