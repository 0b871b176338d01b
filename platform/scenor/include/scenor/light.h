#pragma once

#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QColor>

// A point light at the object's position in the scene. Its light fades with distance as
// 1 / (1 + (d / range)^2).
class SCENOR_EXPORT Light : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity)
    Q_PROPERTY(double range READ range WRITE setRange)

public:
    explicit Light(GLObjectBase* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    double intensity() const { return m_intensity; }
    void setIntensity(double intensity) { m_intensity = intensity; }
    double range() const { return m_range; }
    void setRange(double range) { m_range = qMax(1e-6, range); }

    // The light's position in the scene.
    QVector3D worldPosition() const;
    // Colour times intensity, linear.
    QVector3D radiance() const;

    bool isLight() const override { return true; }

private:
    QColor m_color { Qt::white };
    double m_intensity = 1.0;
    double m_range = 100.0;
};
