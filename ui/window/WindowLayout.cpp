#include "ui/window/WindowLayout.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <QLayout>
#include <QToolBar>
#include <functional>

namespace ui {

namespace {

QMargins frameOf(const QWidget &window)
{
    const QRect client = window.geometry();
    const QRect framed = window.frameGeometry();
    return {client.left() - framed.left(), client.top() - framed.top(), framed.right() - client.right(),
            framed.bottom() - client.bottom()};
}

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

// Places the window again when it is shown, and once more when the window manager's frame, unknown until
// then, arrives soon after; later moves and frame changes (the user's, a maximised window's) are left alone.
class PlaceAgain : public QObject {
public:
    PlaceAgain(QWidget *window, std::function<QMargins()> place)
        : QObject(window)
        , m_place(std::move(place))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_shown.isValid()) {
            m_shown.start();
            m_frame = m_place();
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (m_shown.isValid() && m_shown.elapsed() > FrameArrivalMs) {
                watched->removeEventFilter(this);
                deleteLater();
            } else if (m_shown.isValid() && frameOf(*static_cast<QWidget *>(watched)) != m_frame) {
                m_place();
                watched->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    static constexpr qint64 FrameArrivalMs = 2000;
    std::function<QMargins()> m_place;
    QElapsedTimer m_shown;
    QMargins m_frame;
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
    // Positions go to the frame's corner, so a window manager that has not yet told its frame still puts
    // the caption inside the screen.
    const auto place = [&window, wanted] {
        const QMargins frame = frameOf(window);
        const QScreen *screen = window.screen();
        if (!screen) {
            window.resize(wanted);
            return frame;
        }
        const QRect client = placeOnScreen(wanted, window.minimumSizeHint(), screen->availableGeometry(), frame);
        const QPoint corner = client.topLeft() - QPoint(frame.left(), frame.top());
        window.resize(client.size());
        if (QWindow *handle = window.windowHandle())
            handle->setFramePosition(corner);
        else
            window.move(corner);
        return frame;
    };
    place();
    window.installEventFilter(new PlaceAgain(&window, place));
}

void keepHeightOfButtons(QToolBar &toolBar, int height)
{
    toolBar.installEventFilter(new ZeroMargins(&toolBar));
    ZeroMargins::apply(toolBar);
    toolBar.setFixedHeight(height);
}

} // namespace ui
