/*
 * Draws a horizontal slider with a caption and its value above the groove, and lets one finger or
 * the left mouse button drag the handle. Both inputs go through press(), dragTo() and release(),
 * and dragTo() turns the x position into a value with valueAt(). Changes of value, range or
 * precision all end in setValue(), which snaps to the step grid and emits valueChanged only for a
 * different result. dragging and touchPointId record who holds the handle, with a negative id
 * standing for the mouse.
 */
#include "touchslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace {

// A finger needs about 44 logical pixels to hit something reliably.
constexpr double HandleRadius = 22.0;
constexpr double GrooveThickness = 8.0;
constexpr int MaxDecimals = 10;

// The fewest decimals that write x exactly enough (capped).
int decimalsOf(double x)
{
    // The number is scaled by ten until it is whole: 0.25 becomes 2.5, then 25, which gives 2
    // decimals. The tolerance absorbs binary noise.
    double scaled = std::fabs(x);
    for (int d = 0; d < MaxDecimals; ++d, scaled *= 10.0) {
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled))
            return d;
    }
    return MaxDecimals;
}

QFont enlarged(QFont font, double factor)
{
    // A font carries either a point size or a pixel size, and the unused one reads -1.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

} // namespace

TouchSlider::TouchSlider(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFont(enlarged(font(), 1.25));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString TouchSlider::valueText() const
{
    // Without steps there is no natural number of decimals, so six significant digits are shown;
    // with steps the count is fixed and the text does not jump in length during a drag.
    if (step <= 0.0)
        return QString::number(val, 'g', 6);
    return QString::number(val, 'f', decimals());
}

// A minimum above the maximum pushes the maximum up, and setMaximum() pulls the minimum down in
// the same way.
void TouchSlider::setMinimum(double minimum) { setRange(minimum, std::max(minimum, max)); }

void TouchSlider::setMaximum(double maximum) { setRange(std::min(min, maximum), maximum); }

void TouchSlider::setRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    // Both limits are stored in order before setValue() runs, since snapped() clamps with them and
    // std::clamp needs min <= max. The value may move and emit valueChanged here.
    min = minimum;
    max = std::max(minimum, maximum);
    setValue(val);
    update();
}

void TouchSlider::setPrecision(double precision)
{
    step = std::isfinite(precision) && precision > 0.0 ? precision : 0.0;
    setValue(val);
    update();
}

void TouchSlider::setValue(double value)
{
    if (std::isnan(value))
        return;
    const double next = snapped(value);
    // A drag within one step ends here, so listeners hear of a value once and not for every pixel.
    if (next == val)
        return;
    val = next;
    update();
    emit valueChanged(val);
}

void TouchSlider::updateCaption()
{
    if (!labelText.isEmpty() && !unitText.isEmpty())
        captionText = labelText + QStringLiteral(", ") + unitText;
    else
        captionText = labelText.isEmpty() ? unitText : labelText;
    update();
}

QSize TouchSlider::sizeHint() const { return QSize(320, minimumSizeHint().height()); }

QSize TouchSlider::minimumSizeHint() const
{
    const int textHeight = fontMetrics().height() + 8;
    return QSize(qRound(6 * HandleRadius), textHeight + qRound(2 * HandleRadius) + 8);
}

bool TouchSlider::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touchEvent(static_cast<QTouchEvent*>(event));
    default:
        return QWidget::event(event);
    }
}

// Only the finger that took the handle moves it; others resting on the screen are ignored.
bool TouchSlider::touchEvent(QTouchEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return false;
    }
    event->accept();
    // A cancelled touch ends the drag but keeps the value reached so far.
    if (event->type() == QEvent::TouchCancel) {
        release();
        return true;
    }
    for (const QEventPoint& point : event->points()) {
        // Only a TouchBegin can take the handle. A finger added later arrives in a TouchUpdate, so
        // it cannot take over even after the first finger has lifted.
        if (event->type() == QEvent::TouchBegin && !dragging) {
            touchPointId = point.id();
            press(point.position());
        } else if (dragging && point.id() == touchPointId
            && point.state() != QEventPoint::Stationary) {
            dragTo(point.position());
            // The first finger may lift while others stay down; Qt then sends a TouchUpdate with a
            // released point, and the drag must end here.
            if (point.state() == QEventPoint::Released)
                release();
        }
    }
    if (event->type() == QEvent::TouchEnd)
        release();
    return true;
}

void TouchSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragging) {
        event->ignore();
        return;
    }
    // A negative id marks a mouse drag, which the move and release handlers check so that they
    // leave a finger's drag alone.
    touchPointId = -1;
    press(event->position());
}

void TouchSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging && touchPointId < 0)
        dragTo(event->position());
}

void TouchSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging || touchPointId >= 0)
        return;
    dragTo(event->position());
    release();
}

void TouchSlider::press(const QPointF& position)
{
    dragging = true;
    // Sent before the first dragTo(), so listeners get sliderPressed ahead of any valueChanged of
    // this drag.
    emit sliderPressed();
    dragTo(position);
    // The handle changes colour while dragged, even if the press did not change the value.
    update();
}

void TouchSlider::dragTo(const QPointF& position) { setValue(valueAt(position.x())); }

void TouchSlider::release()
{
    // touchEvent() can call this twice for one lift; the check keeps sliderReleased to one per
    // drag.
    if (!dragging)
        return;
    dragging = false;
    touchPointId = -1;
    update();
    emit sliderReleased();
}

// Steps are counted from the minimum; a maximum off the grid is not reached, so every value the
// slider takes is a whole number of steps. The sum is rounded to the decimals of the minimum and
// the step: -5 + 36 * 0.2 must be 2.2, not 2.2000000000000002.
double TouchSlider::snapped(double value) const
{
    value = std::clamp(value, min, max);
    if (step <= 0.0)
        return value;
    // The number of whole steps that fit. The small addition matters when a quotient falls just
    // short: 0.3 / 0.1 gives 2.9999999999999996, which would otherwise lose the last step.
    const double lastStep = std::floor((max - min) / step + 1e-9);
    // For -5 to 5 in steps of 0.2, an input of 2.29 is 36.45 steps from the minimum, rounds to 36
    // and gives 2.2.
    const double steps = std::clamp(std::round((value - min) / step), 0.0, lastStep);
    const double scale = std::pow(10.0, decimals());
    const double result = std::round((min + steps * step) * scale) / scale;
    return std::clamp(result, min, max);
}

double TouchSlider::valueAt(double x) const
{
    const QRectF groove = grooveRect();
    // With no groove to measure against, the value stays and a division by zero is avoided.
    if (groove.width() <= 0.0)
        return val;
    const double fraction = std::clamp((x - groove.left()) / groove.width(), 0.0, 1.0);
    return min + fraction * (max - min);
}

double TouchSlider::handleX() const
{
    const QRectF groove = grooveRect();
    // The inverse of valueAt(); an empty range puts the handle at the left end.
    const double fraction = max > min ? (val - min) / (max - min) : 0.0;
    return groove.left() + fraction * groove.width();
}

QRectF TouchSlider::textRect() const
{
    return QRectF(HandleRadius / 2, 0, width() - HandleRadius, fontMetrics().height() + 8);
}

QRectF TouchSlider::grooveRect() const
{
    // The inset keeps the whole handle inside the widget at both ends. A widget 400 wide has its
    // groove from 24 to 376.
    const double left = HandleRadius + 2;
    const double right = width() - HandleRadius - 2;
    const double top = textRect().bottom();
    const double centerY = top + (height() - top) / 2;
    return QRectF(
        left, centerY - GrooveThickness / 2, std::max(0.0, right - left), GrooveThickness);
}

int TouchSlider::decimals() const { return std::max(decimalsOf(step), decimalsOf(min)); }

void TouchSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();

    const QRectF text = textRect();
    painter.setPen(colors.color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, captionText);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, valueText());

    const QRectF groove = grooveRect();
    const double x = handleX();
    const double corner = GrooveThickness / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.color(QPalette::Mid));
    painter.drawRoundedRect(groove, corner, corner);
    painter.setBrush(colors.color(isEnabled() ? QPalette::Highlight : QPalette::Dark));
    painter.drawRoundedRect(
        QRectF(groove.left(), groove.top(), x - groove.left(), groove.height()), corner, corner);

    const QPointF center(x, groove.center().y());
    const double radius = HandleRadius - 2;
    painter.setPen(QPen(colors.color(QPalette::Dark), 1.5));
    painter.setBrush(colors.color(dragging ? QPalette::Midlight : QPalette::Button));
    painter.drawEllipse(center, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.color(isEnabled() ? QPalette::Highlight : QPalette::Dark));
    painter.drawEllipse(center, radius / 3, radius / 3);
}
