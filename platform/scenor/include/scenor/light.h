#pragma once

#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QColor>

#include <memory>

class LightPrivate;

// A point light at the object's position in the scene. Its light fades with distance as
// 1 / (1 + (d / range)^2).
class SCENOR_EXPORT Light : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity)
    Q_PROPERTY(double range READ range WRITE setRange)

public:
    explicit Light(GLObjectBase* parent = nullptr);
    ~Light() override;

    QColor color() const;
    void setColor(const QColor& color);
    double intensity() const;
    void setIntensity(double intensity);
    double range() const;
    void setRange(double range);

    // The light's position in the scene.
    QVector3D worldPosition() const;
    // Colour times intensity, linear.
    QVector3D radiance() const;

    bool isLight() const override { return true; }

private:
    std::unique_ptr<LightPrivate> d;
};
