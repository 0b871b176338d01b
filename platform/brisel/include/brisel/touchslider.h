#pragma once

#include <brisel/brisel_export.h>

#include <QString>
#include <QWidget>

#include <memory>

class QTouchEvent;
class TouchSliderPrivate;

// A horizontal slider for a finger: a thick groove and a large handle under a caption made of the
// quantity's name and its unit, with the value written beside it. The handle follows a finger
// (or the mouse) along the groove; the value is snapped to the precision, counted from the
// minimum, and kept within the range.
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
    explicit TouchSlider(QWidget* parent = nullptr);
    ~TouchSlider() override;

    double minimum() const;
    double maximum() const;
    // The step between two values; 0 lets the value take any point of the range.
    double precision() const;
    double value() const;
    // The name of the quantity and its unit, as the caption shows them.
    QString getLabelText() const;
    QString getUnitText() const;
    QString caption() const;
    // The value as the slider writes it, with as many decimals as the precision has.
    QString valueText() const;

    // A minimum above the maximum moves the maximum with it, and the other way round; a value
    // that leaves the range is brought back into it. Values that are not numbers are ignored.
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setRange(double minimum, double maximum);
    // A negative or non-numeric precision is taken as 0.
    void setPrecision(double precision);

    void setLabelText(const QString& text);
    void setUnitText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setValue(double value);
    // Rebuilds the caption from the quantity's name and its unit: "name, unit", or whichever of
    // them is set.
    void updateCaption();

signals:
    // Emitted once for every change of the value, whether set in code or dragged.
    void valueChanged(double value);
    // A finger or the mouse took the handle, and let it go.
    void sliderPressed();
    void sliderReleased();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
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
