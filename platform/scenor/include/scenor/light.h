#pragma once

#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QColor>

#include <memory>

class LightPrivate;

/// A point light at the object's position in the scene. Its light fades with distance as
/// 1 / (1 + (d / range)^2).
class SCENOR_EXPORT Light : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity)
    Q_PROPERTY(double range READ range WRITE setRange)

public:
    /// A white light of intensity 1 and range 100 that throws no shadow and cannot be picked.
    explicit Light(GLObjectBase* parent = nullptr);
    ~Light() override;

    /// The light's colour.
    QColor color() const;
    /// Sets the light's colour.
    void setColor(const QColor& color);
    /// The factor on the colour.
    double intensity() const;
    /// Sets the factor on the colour.
    void setIntensity(double intensity);
    /// The distance at which the light has faded to half.
    double range() const;
    /// Sets the distance of half strength; kept above zero.
    void setRange(double range);

    /// The light's position in the scene.
    QVector3D worldPosition() const;
    /// Colour times intensity, linear.
    QVector3D radiance() const;

    /// Always true: the renderers shine lights rather than draw them.
    bool isLight() const override { return true; }

private:
    std::unique_ptr<LightPrivate> d;
};
