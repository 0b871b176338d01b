/*
 * Pairs a slider with a spin box that holds the one true value, while the slider shows it as a
 * whole-number position. A spin box change runs through spinChanged, which places the slider and
 * emits valueChanged. A slider move runs through sliderMoved, which writes to the spin box and so
 * reaches the same signal. Changes of range, decimals or steps end in updateSliderRange, which
 * rescales the slider.
 */
#include "jov_widgets/spin_slider.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QtMath>

namespace {
// Finer steps than this would give the slider more positions than pixels anyway.
constexpr double maxSliderPositions = 100000.0;
}

class SpinSliderPrivate {
public:
    QSlider* slider = nullptr;
    QDoubleSpinBox* spin = nullptr;
    double pageStep = 10.0;
    bool syncing = false;
};

SpinSlider::SpinSlider(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<SpinSliderPrivate>())
{
    d->slider = new QSlider(Qt::Horizontal, this);
    d->spin = new QDoubleSpinBox(this);
    d->spin->setRange(0, 100);
    d->spin->setSingleStep(1);
    // Typed numbers take effect on Return or loss of focus, not at each key.
    d->spin->setKeyboardTracking(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->slider, 1);
    layout->addWidget(d->spin);
    connect(d->spin, &QDoubleSpinBox::valueChanged, this, &SpinSlider::spinChanged);
    connect(d->slider, &QSlider::valueChanged, this, &SpinSlider::sliderMoved);
    updateSliderRange();
}

SpinSlider::~SpinSlider() = default;

double SpinSlider::pageStep() const { return d->pageStep; }

QSlider* SpinSlider::slider() const { return d->slider; }

QDoubleSpinBox* SpinSlider::spinBox() const { return d->spin; }

double SpinSlider::minimum() const { return d->spin->minimum(); }

void SpinSlider::setMinimum(double minimum) { setRange(minimum, qMax(minimum, maximum())); }

double SpinSlider::maximum() const { return d->spin->maximum(); }

void SpinSlider::setMaximum(double maximum) { setRange(qMin(minimum(), maximum), maximum); }

void SpinSlider::setRange(double minimum, double maximum)
{
    if (!qIsFinite(minimum) || !qIsFinite(maximum))
        return;
    d->spin->setRange(minimum, qMax(minimum, maximum)); // clamps the value, which reports it
    // Needed even after a clamp has moved the slider, because that move still used the old number
    // of positions.
    updateSliderRange();
}

double SpinSlider::value() const { return d->spin->value(); }

void SpinSlider::setValue(double value)
{
    if (qIsFinite(value))
        d->spin->setValue(value);
}

int SpinSlider::decimals() const { return d->spin->decimals(); }

void SpinSlider::setDecimals(int decimals)
{
    d->spin->setDecimals(decimals);
    // The spin box rounds its limits and value to the new decimals, so the slider's scale can
    // change too.
    updateSliderRange();
}

double SpinSlider::singleStep() const { return d->spin->singleStep(); }

void SpinSlider::setSingleStep(double step)
{
    // Written as a negated test so that NaN is refused along with zero and negative steps.
    if (!(step > 0) || !qIsFinite(step))
        return;
    d->spin->setSingleStep(step);
    updateSliderRange();
}

void SpinSlider::setPageStep(double step)
{
    if (!(step > 0) || !qIsFinite(step))
        return;
    d->pageStep = step;
    updateSliderRange();
}

bool SpinSlider::hasTracking() const { return d->slider->hasTracking(); }

void SpinSlider::setTracking(bool on) { d->slider->setTracking(on); }

void SpinSlider::updateSliderRange()
{
    const double span = maximum() - minimum();
    // One position per single step, rounded up: 0 to 1 in steps of 0.3 gives 4. The small
    // subtraction keeps a rounding error just above a whole number from adding a position.
    const int positions
        = int(qBound(1.0, std::ceil(span / singleStep() - 1e-9), maxSliderPositions));
    // Without this, a slider value clamped by the new range would reach sliderMoved and overwrite
    // the exact value.
    const QSignalBlocker blocker(d->slider);
    d->slider->setRange(0, positions);
    d->slider->setSingleStep(1);
    d->slider->setPageStep(qMax(1, int(std::round(d->pageStep / span * positions))));
    d->slider->setValue(sliderPosition(value()));
}

int SpinSlider::sliderPosition(double value) const
{
    const double span = maximum() - minimum();
    if (span <= 0)
        return 0;
    return int(std::round((value - minimum()) / span * d->slider->maximum()));
}

double SpinSlider::sliderValue(int position) const
{
    // Returns the limit itself, free of rounding error from the division.
    if (position >= d->slider->maximum())
        return maximum();
    return minimum() + (maximum() - minimum()) * position / d->slider->maximum();
}

void SpinSlider::spinChanged(double value)
{
    if (!d->syncing) {
        const QSignalBlocker blocker(d->slider);
        d->slider->setValue(sliderPosition(value));
    }
    emit valueChanged(value);
}

void SpinSlider::sliderMoved(int position)
{
    // A slider position stands for a range of values; keep the spin box's value while it
    // still lies in that range, so that typed values are not rounded by the slider.
    if (sliderPosition(value()) == position)
        return;
    // The spin box may round what it is given. With 1000 positions over 0 to 1 and two decimals,
    // position 404 becomes 0.40, and spinChanged would pull the slider back to 400 during the
    // drag.
    d->syncing = true;
    d->spin->setValue(sliderValue(position));
    d->syncing = false;
}
