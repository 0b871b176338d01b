#include "touchbutton.h"

#include <QTouchEvent>

namespace {

// A finger needs about 44 logical pixels to hit something reliably.
constexpr int MinimumTarget = 44;

} // namespace

// Nothing yet; it keeps room for state without a change of the class's size.
class TouchButtonPrivate { };

TouchButton::TouchButton(QWidget* parent)
    : TouchButton(QString(), parent)
{
}

TouchButton::TouchButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , d(std::make_unique<TouchButtonPrivate>())
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    QFont larger = font();
    if (larger.pointSizeF() > 0)
        larger.setPointSizeF(larger.pointSizeF() * 1.25);
    setFont(larger);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TouchButton::~TouchButton() = default;

QSize TouchButton::sizeHint() const
{
    return QPushButton::sizeHint().expandedTo(QSize(2 * MinimumTarget, MinimumTarget + 12));
}

QSize TouchButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint().expandedTo(QSize(MinimumTarget, MinimumTarget));
}

bool TouchButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touchEvent(static_cast<QTouchEvent*>(event));
    default:
        return QPushButton::event(event);
    }
}

bool TouchButton::touchEvent(QTouchEvent* event)
{
    if (!isEnabled()) {
        // Ignoring the touch lets Qt offer it to the parent widget.
        event->ignore();
        return false;
    }
    event->accept();
    switch (event->type()) {
    case QEvent::TouchBegin:
        setDown(true);
        break;
    case QEvent::TouchUpdate:
        setDown(touchInside(event));
        break;
    case QEvent::TouchEnd:
        // Raised first, so a finger that lifts outside leaves the button up without a click.
        setDown(false);
        if (touchInside(event))
            click();
        break;
    default:
        setDown(false);
        break;
    }
    return true;
}

// With several fingers down, the button counts as touched while the first of them is on it.
bool TouchButton::touchInside(const QTouchEvent* event) const
{
    return !event->points().isEmpty()
        && rect().contains(event->points().first().position().toPoint());
}
