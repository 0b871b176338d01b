#pragma once

#include "jov_widgets/jov_widgets_export.h"

#include <QWidget>

#include <memory>

class SpinSliderPrivate;

class QDoubleSpinBox;
class QSlider;

// A number set either with a slider or typed in a spin box beside it; both show the same
// value. With 'tracking' off, dragging the slider reports the value only on release.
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
    explicit SpinSlider(QWidget* parent = nullptr);
    ~SpinSlider() override;

    double minimum() const;
    void setMinimum(double minimum);
    double maximum() const;
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);
    double value() const;
    int decimals() const;
    void setDecimals(int decimals);
    double singleStep() const;
    void setSingleStep(double step);
    double pageStep() const;
    void setPageStep(double step);
    bool hasTracking() const;
    void setTracking(bool on);

    QSlider* slider() const;
    QDoubleSpinBox* spinBox() const;

public slots:
    void setValue(double value);

signals:
    void valueChanged(double value);

private:
    void spinChanged(double value);
    void sliderMoved(int position);
    void updateSliderRange();
    int sliderPosition(double value) const;
    double sliderValue(int position) const;

    std::unique_ptr<SpinSliderPrivate> d;
};
