/*
 * Turns finger and mouse positions into a stepped value and paints the result. Both inputs go
 * through press, dragTo and release; dragTo maps x to a value with valueAt and hands it to
 * setValue, which snaps it, stores it, repaints and emits valueChanged. handleX does the reverse
 * mapping for painting, from the same grooveRect, so the handle stays under the finger apart from
 * snapping. The dragging flag and touchPointId, shared by all input handlers, tell which input
 * holds the handle.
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
    double scaled = std::fabs(x);
    // Multiplies by ten until the number is whole: 0.25 becomes 2.5, then 25, which gives 2. The
    // tolerance absorbs the rounding errors of the multiplications.
    for (int d = 0; d < MaxDecimals; ++d, scaled *= 10.0) {
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled))
            return d;
    }
    return MaxDecimals;
}

QFont enlarged(QFont font, double factor)
{
    // A font whose size was set in pixels reports a point size of -1, so its pixel size is scaled
    // instead.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

} // namespace

class TouchSliderPrivate {
public:
    double min = 0.0;
    double max = 100.0;
    double step = 1.0;
    double val = 0.0;
    QString labelText;
    QString unitText;
    QString captionText;
    bool dragging = false;
    // The id of the finger that drags; -1 while the mouse drags or nothing does.
    int touchPointId = -1;
};

TouchSlider::TouchSlider(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<TouchSliderPrivate>())
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFont(enlarged(font(), 1.25));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TouchSlider::~TouchSlider() = default;

double TouchSlider::minimum() const { return d->min; }

double TouchSlider::maximum() const { return d->max; }

double TouchSlider::precision() const { return d->step; }

double TouchSlider::value() const { return d->val; }

QString TouchSlider::getLabelText() const { return d->labelText; }

QString TouchSlider::getUnitText() const { return d->unitText; }

QString TouchSlider::caption() const { return d->captionText; }

void TouchSlider::setLabelText(const QString& text)
{
    d->labelText = text;
    updateCaption();
}

void TouchSlider::setUnitText(const QString& text)
{
    d->unitText = text;
    updateCaption();
}

QString TouchSlider::valueText() const
{
    // Without a step there is no fixed number of decimals, so six significant digits are written.
    // With a step of 0.5 from 0, the value 3 is written as 3.0, so the decimals do not come and go
    // during a drag.
    if (d->step <= 0.0)
        return QString::number(d->val, 'g', 6);
    return QString::number(d->val, 'f', decimals());
}

// With the range 0 to 100, a minimum of 120 gives the range 120 to 120, and the value follows to
// 120.
void TouchSlider::setMinimum(double minimum) { setRange(minimum, std::max(minimum, d->max)); }

void TouchSlider::setMaximum(double maximum) { setRange(std::min(d->min, maximum), maximum); }

void TouchSlider::setRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    d->min = minimum;
    d->max = std::max(minimum, maximum);
    // The steps start at the minimum, so a new range can move a value that is still inside it:
    // with step 1, the value 3 becomes 3.5 when the minimum goes from 0 to 0.5.
    setValue(d->val);
    // Needed even when setValue returns early: the same value sits elsewhere on the groove in
    // another range.
    update();
}

void TouchSlider::setPrecision(double precision)
{
    d->step = std::isfinite(precision) && precision > 0.0 ? precision : 0.0;
    setValue(d->val);
    update();
}

void TouchSlider::setValue(double value)
{
    if (std::isnan(value))
        return;
    const double next = snapped(value);
    // Ends here for drags within one step, so that valueChanged comes only for real changes.
    if (next == d->val)
        return;
    d->val = next;
    update();
    emit valueChanged(d->val);
}

void TouchSlider::updateCaption()
{
    if (!d->labelText.isEmpty() && !d->unitText.isEmpty())
        d->captionText = d->labelText + QStringLiteral(", ") + d->unitText;
    else
        d->captionText = d->labelText.isEmpty() ? d->unitText : d->labelText;
    update();
}

QSize TouchSlider::sizeHint() const { return QSize(320, minimumSizeHint().height()); }

QSize TouchSlider::minimumSizeHint() const
{
    // The text row must be as high as in textRect; below it there is room for the handle's
    // diameter and a small margin.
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
    // Accepting the TouchBegin is what makes Qt deliver the rest of the touch sequence to this
    // widget.
    event->accept();
    // A cancelled touch lets the handle go but keeps the value reached so far.
    if (event->type() == QEvent::TouchCancel) {
        release();
        return true;
    }
    for (const QEventPoint& point : event->points()) {
        // The first point of a new touch takes the handle; further points find it already taken
        // and fail the id test below.
        if (event->type() == QEvent::TouchBegin && !d->dragging) {
            d->touchPointId = point.id();
            press(point.position());
        } else if (d->dragging && point.id() == d->touchPointId
            && point.state() != QEventPoint::Stationary) {
            // A lifted finger still sets its last position before the handle is released.
            dragTo(point.position());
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
    if (event->button() != Qt::LeftButton || d->dragging) {
        event->ignore();
        return;
    }
    // Marks the drag as the mouse's; the move and release handlers below act only while the id is
    // negative.
    d->touchPointId = -1;
    press(event->position());
}

void TouchSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (d->dragging && d->touchPointId < 0)
        dragTo(event->position());
}

void TouchSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->dragging || d->touchPointId >= 0)
        return;
    dragTo(event->position());
    release();
}

void TouchSlider::press(const QPointF& position)
{
    // A press anywhere on the widget moves the handle there. sliderPressed comes before the first
    // valueChanged of the drag.
    d->dragging = true;
    emit sliderPressed();
    dragTo(position);
    update();
}

void TouchSlider::dragTo(const QPointF& position) { setValue(valueAt(position.x())); }

void TouchSlider::release()
{
    // Makes repeated calls harmless, as when the loop in touchEvent has released the handle before
    // its TouchEnd check; sliderReleased is emitted once per drag.
    if (!d->dragging)
        return;
    d->dragging = false;
    d->touchPointId = -1;
    update();
    emit sliderReleased();
}

// Steps are counted from the minimum; a maximum off the grid is not reached, so every value the
// slider takes is a whole number of steps. The sum is rounded to the decimals of the minimum and
// the step: -5 + 36 * 0.2 must be 2.2, not 2.2000000000000002.
double TouchSlider::snapped(double value) const
{
    value = std::clamp(value, d->min, d->max);
    if (d->step <= 0.0)
        return value;
    // The small addition rescues divisions that fall just short: 0.3 / 0.1 gives
    // 2.9999999999999996, which would lose the third step. For 0 to 10 in steps of 4 the last step
    // is 2, so the largest value is 8.
    const double lastStep = std::floor((d->max - d->min) / d->step + 1e-9);
    const double steps = std::clamp(std::round((value - d->min) / d->step), 0.0, lastStep);
    const double scale = std::pow(10.0, decimals());
    const double result = std::round((d->min + steps * d->step) * scale) / scale;
    // Rounding can slip past an end that needs more decimals than the cap: a minimum of 1/3 would
    // become 0.3333333333.
    return std::clamp(result, d->min, d->max);
}

double TouchSlider::valueAt(double x) const
{
    const QRectF groove = grooveRect();
    // A widget too narrow for a groove keeps its value; dividing by the width would fail.
    if (groove.width() <= 0.0)
        return d->val;
    // Positions beyond the groove count as its ends. In a widget 248 wide the groove runs from 24
    // to 224, so x = 74 gives 0.25, or 25 in the range 0 to 100.
    const double fraction = std::clamp((x - groove.left()) / groove.width(), 0.0, 1.0);
    return d->min + fraction * (d->max - d->min);
}

double TouchSlider::handleX() const
{
    const QRectF groove = grooveRect();
    // An empty range would divide zero by zero; the handle then rests at the left end.
    const double fraction = d->max > d->min ? (d->val - d->min) / (d->max - d->min) : 0.0;
    return groove.left() + fraction * groove.width();
}

QRectF TouchSlider::textRect() const
{
    return QRectF(HandleRadius / 2, 0, width() - HandleRadius, fontMetrics().height() + 8);
}

QRectF TouchSlider::grooveRect() const
{
    // The margins keep the whole handle inside the widget at both ends of the groove.
    const double left = HandleRadius + 2;
    const double right = width() - HandleRadius - 2;
    const double top = textRect().bottom();
    const double centerY = top + (height() - top) / 2;
    return QRectF(
        left, centerY - GrooveThickness / 2, std::max(0.0, right - left), GrooveThickness);
}

// The minimum counts too: from 0.25 in steps of 0.5 the values are 0.25, 0.75 and so on, which
// need two decimals although the step needs one.
int TouchSlider::decimals() const { return std::max(decimalsOf(d->step), decimalsOf(d->min)); }

void TouchSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();

    const QRectF text = textRect();
    painter.setPen(colors.color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, d->captionText);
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

    // Drawn last, so that the handle covers the groove and the end of its filled part.
    const QPointF center(x, groove.center().y());
    const double radius = HandleRadius - 2;
    painter.setPen(QPen(colors.color(QPalette::Dark), 1.5));
    painter.setBrush(colors.color(d->dragging ? QPalette::Midlight : QPalette::Button));
    painter.drawEllipse(center, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.color(isEnabled() ? QPalette::Highlight : QPalette::Dark));
    painter.drawEllipse(center, radius / 3, radius / 3);
}
