/*
 * Couples a slider and a spin box that edit one number. The spin box holds the value, range and
 * step; the slider only counts whole positions from 0, derived from them. A change in the spin box
 * moves the slider with its signals blocked, and a slider move writes to the spin box under a
 * flag, so neither echoes back. Both routes end in spinChanged, which reports the value. Whatever
 * alters range, step or decimals must call updateSliderRange afterwards.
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

SpinSlider::SpinSlider(QWidget* parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_spin(new QDoubleSpinBox(this))
{
    m_spin->setRange(0, 100);
    m_spin->setSingleStep(1);
    // Typed numbers are reported once entry is finished, not after each key.
    m_spin->setKeyboardTracking(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_spin);
    connect(m_spin, &QDoubleSpinBox::valueChanged, this, &SpinSlider::spinChanged);
    connect(m_slider, &QSlider::valueChanged, this, &SpinSlider::sliderMoved);
    updateSliderRange();
}

double SpinSlider::minimum() const { return m_spin->minimum(); }

void SpinSlider::setMinimum(double minimum) { setRange(minimum, qMax(minimum, maximum())); }

double SpinSlider::maximum() const { return m_spin->maximum(); }

void SpinSlider::setMaximum(double maximum) { setRange(qMin(minimum(), maximum), maximum); }

void SpinSlider::setRange(double minimum, double maximum)
{
    if (!qIsFinite(minimum) || !qIsFinite(maximum))
        return;
    // spinChanged can run inside this call while the slider still has its old position count; the
    // update below puts the slider right.
    m_spin->setRange(minimum, qMax(minimum, maximum)); // clamps the value, which reports it
    updateSliderRange();
}

double SpinSlider::value() const { return m_spin->value(); }

void SpinSlider::setValue(double value)
{
    if (qIsFinite(value))
        m_spin->setValue(value);
}

int SpinSlider::decimals() const { return m_spin->decimals(); }

void SpinSlider::setDecimals(int decimals)
{
    // Fewer decimals can round the limits as well as the value, so the slider's scale is derived
    // again.
    m_spin->setDecimals(decimals);
    updateSliderRange();
}

double SpinSlider::singleStep() const { return m_spin->singleStep(); }

void SpinSlider::setSingleStep(double step)
{
    // Written as a negated comparison so that NaN is refused too; a zero step would be a divisor
    // in updateSliderRange.
    if (!(step > 0) || !qIsFinite(step))
        return;
    m_spin->setSingleStep(step);
    updateSliderRange();
}

void SpinSlider::setPageStep(double step)
{
    if (!(step > 0) || !qIsFinite(step))
        return;
    m_pageStep = step;
    updateSliderRange();
}

bool SpinSlider::hasTracking() const { return m_slider->hasTracking(); }

void SpinSlider::setTracking(bool on) { m_slider->setTracking(on); }

void SpinSlider::updateSliderRange()
{
    const double span = maximum() - minimum();
    // 16 to 2048 in steps of 16 gives 2032 / 16 = 127 positions. The small subtraction keeps a
    // quotient such as 3.0000000000000004 from becoming 4.
    const int positions
        = int(qBound(1.0, std::ceil(span / singleStep() - 1e-9), maxSliderPositions));
    // A new range can shift the slider's value; unblocked, that would reach sliderMoved and
    // overwrite the exact value with a rounded one.
    const QSignalBlocker blocker(m_slider);
    m_slider->setRange(0, positions);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(qMax(1, int(std::round(m_pageStep / span * positions))));
    m_slider->setValue(sliderPosition(value()));
}

int SpinSlider::sliderPosition(double value) const
{
    const double span = maximum() - minimum();
    if (span <= 0)
        return 0;
    return int(std::round((value - minimum()) / span * m_slider->maximum()));
}

double SpinSlider::sliderValue(int position) const
{
    // The last position returns the maximum itself, free of rounding error in the formula below.
    if (position >= m_slider->maximum())
        return maximum();
    return minimum() + (maximum() - minimum()) * position / m_slider->maximum();
}

void SpinSlider::spinChanged(double value)
{
    if (!m_syncing) {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(sliderPosition(value));
    }
    emit valueChanged(value);
}

void SpinSlider::sliderMoved(int position)
{
    // A slider position stands for a range of values; keep the spin box's value while it
    // still lies in that range, so that typed values are not rounded by the slider.
    if (sliderPosition(value()) == position)
        return;
    // The slider already stands where the user put it, so spinChanged must not move it again; it
    // still emits valueChanged.
    m_syncing = true;
    m_spin->setValue(sliderValue(position));
    m_syncing = false;
}
