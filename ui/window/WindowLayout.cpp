#include "ui/window/WindowLayout.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <QLayout>
#include <QToolBar>

namespace ui {

namespace {

class ZeroMargins : public QObject {
public:
    using QObject::QObject;

    static void apply(QToolBar &toolBar) { toolBar.layout()->setContentsMargins(0, 0, 0, 0); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) {
            auto *toolBar = static_cast<QToolBar *>(watched);
            // The tool bar resets its margins from the style while it handles the event; ours come after.
            static_cast<QObject *>(toolBar)->event(event);
            apply(*toolBar);
            return true;
        }
        return false;
    }
};

// Runs an action when the watched widget is first shown, then removes itself.
class FirstShow : public QObject {
public:
    FirstShow(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            parent()->removeEventFilter(this);
            deleteLater();
            m_action();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

QRect placeOnScreen(QSize wanted, QSize minimum, const QRect &available, const QMargins &frame)
{
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size = (wanted + frameSize).boundedTo(available.size()).expandedTo(minimum + frameSize);
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    placed.moveLeft(qMax(placed.left(), available.left()));
    placed.moveTop(qMax(placed.top(), available.top()));
    return placed.marginsRemoved(frame);
}

void keepOnScreen(QWidget &window, QSize wanted)
{
    const auto place = [&window, wanted] {
        const QScreen *screen = window.screen();
        if (!screen) {
            window.resize(wanted);
            return;
        }
        const QRect client = window.geometry();
        const QRect framed = window.frameGeometry();
        const QMargins frame(client.left() - framed.left(), client.top() - framed.top(),
                             framed.right() - client.right(), framed.bottom() - client.bottom());
        window.setGeometry(placeOnScreen(wanted, window.minimumSizeHint(), screen->availableGeometry(), frame));
    };
    place();
    window.installEventFilter(new FirstShow(&window, place));
}

void keepHeightOfButtons(QToolBar &toolBar, int height)
{
    toolBar.installEventFilter(new ZeroMargins(&toolBar));
    ZeroMargins::apply(toolBar);
    toolBar.setFixedHeight(height);
}

} // namespace ui
