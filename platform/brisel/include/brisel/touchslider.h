#pragma once

#include <brisel/brisel_export.h>

#include <QString>
#include <QWidget>

#include <memory>

class QTouchEvent;
class TouchSliderPrivate;

/// A horizontal slider for a finger: a thick groove and a large handle under a caption made of the
/// quantity's name and its unit, with the value written beside it. The handle follows a finger
/// (or the mouse) along the groove; the value is snapped to the precision, counted from the
/// minimum, and kept within the range.
class BRISEL_EXPORT TouchSlider : public QWidget {
    Q_OBJECT
    // Declared in the order a form must apply them: the range and the precision before the value.
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double precision READ precision WRITE setPrecision)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(QString labelText READ getLabelText WRITE setLabelText)
    Q_PROPERTY(QString unitText READ getUnitText WRITE setUnitText)

public:
    /// Makes a slider for the range 0 to 100 in steps of 1, at 0.
    explicit TouchSlider(QWidget* parent = nullptr);
    ~TouchSlider() override;

    /// The smallest value.
    double minimum() const;
    /// The largest value.
    double maximum() const;
    /// The step between two values; 0 lets the value take any point of the range.
    double precision() const;
    /// The current value.
    double value() const;
    /// The name of the quantity and its unit, as the caption shows them.
    QString getLabelText() const;
    /// The unit, as the caption shows it.
    QString getUnitText() const;
    /// The caption as shown: "name, unit", or whichever of them is set.
    QString caption() const;
    /// The value as the slider writes it, with as many decimals as the precision has.
    QString valueText() const;

    /// A minimum above the maximum moves the maximum with it, and the other way round; a value
    /// that leaves the range is brought back into it. Values that are not numbers are ignored.
    void setMinimum(double minimum);
    /// Sets the largest value; see setMinimum.
    void setMaximum(double maximum);
    /// Sets both ends of the range; see setMinimum.
    void setRange(double minimum, double maximum);
    /// A negative or non-numeric precision is taken as 0.
    void setPrecision(double precision);

    /// Names the quantity in the caption.
    void setLabelText(const QString& text);
    /// Names the unit in the caption.
    void setUnitText(const QString& text);

    /// A size that leaves room for the caption and a finger on the handle.
    QSize sizeHint() const override;
    /// The smallest size that a finger can still use.
    QSize minimumSizeHint() const override;

public slots:
    /// Moves the handle to the value, snapped to the precision and kept within the range.
    void setValue(double value);
    /// Rebuilds the caption from the quantity's name and its unit: "name, unit", or whichever of
    /// them is set.
    void updateCaption();

signals:
    /// Emitted once for every change of the value, whether set in code or dragged.
    void valueChanged(double value);
    /// A finger or the mouse took the handle, and let it go.
    void sliderPressed();
    /// The handle was let go.
    void sliderReleased();

protected:
    /// Lets a finger drag the handle.
    bool event(QEvent* event) override;
    /// Draws the caption, the value, the groove and the handle.
    void paintEvent(QPaintEvent* event) override;
    /// Takes the handle with the mouse.
    void mousePressEvent(QMouseEvent* event) override;
    /// Drags the handle with the mouse.
    void mouseMoveEvent(QMouseEvent* event) override;
    /// Lets the handle go.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool touchEvent(QTouchEvent* event);
    void press(const QPointF& position);
    void dragTo(const QPointF& position);
    void release();
    double snapped(double value) const;
    double valueAt(double x) const;
    double handleX() const;
    QRectF grooveRect() const;
    QRectF textRect() const;
    double handleRadius() const;
    int decimals() const;

    std::unique_ptr<TouchSliderPrivate> d;
};
