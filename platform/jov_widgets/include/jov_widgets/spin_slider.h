#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QWidget>

#include <memory>

class SpinSliderPrivate;

class QDoubleSpinBox;
class QSlider;

/// A number set either with a slider or typed in a spin box beside it; both show the same
/// value. With 'tracking' off, dragging the slider reports the value only on release.
class JOV_WIDGETS_EXPORT SpinSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(double singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(double pageStep READ pageStep WRITE setPageStep)
    Q_PROPERTY(bool tracking READ hasTracking WRITE setTracking)
public:
    /// Makes a slider and spin box for the range 0 to 100 in steps of 1.
    explicit SpinSlider(QWidget* parent = nullptr);
    ~SpinSlider() override;

    /// The smallest value.
    double minimum() const;
    /// Sets the smallest value; the maximum rises to it if needed.
    void setMinimum(double minimum);
    /// The largest value.
    double maximum() const;
    /// Sets the largest value; the minimum falls to it if needed.
    void setMaximum(double maximum);
    /// Sets both ends of the range; values that are not finite are ignored.
    void setRange(double minimum, double maximum);
    /// The current value.
    double value() const;
    /// The number of decimals the spin box shows and keeps.
    int decimals() const;
    /// Sets the number of decimals.
    void setDecimals(int decimals);
    /// The step of the spin box's arrows and of one slider position.
    double singleStep() const;
    /// Sets the single step; steps that are not positive are ignored.
    void setSingleStep(double step);
    /// The step of the slider's page keys.
    double pageStep() const;
    /// Sets the page step; steps that are not positive are ignored.
    void setPageStep(double step);
    /// Whether dragging the slider reports every value, or only the one released at.
    bool hasTracking() const;
    /// Reports values while the slider is dragged, or only on release.
    void setTracking(bool on);

    /// The inner slider.
    QSlider* slider() const;
    /// The inner spin box.
    QDoubleSpinBox* spinBox() const;

public slots:
    /// Shows another value, kept within the range; values that are not finite are ignored.
    void setValue(double value);

signals:
    /// The value changed, set in code or by the user.
    void valueChanged(double value);

private:
    void spinChanged(double value);
    void sliderMoved(int position);
    void updateSliderRange();
    int sliderPosition(double value) const;
    double sliderValue(int position) const;

    std::unique_ptr<SpinSliderPrivate> d;
};
