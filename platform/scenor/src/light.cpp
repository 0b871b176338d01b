/*
 * Keeps a light's colour, strength and reach, and works out its world position and its radiance on
 * request.
 */
#include <scenor/light.h>

class LightPrivate {
public:
    QColor color { Qt::white };
    double intensity = 1.0;
    double range = 100.0;
};

Light::Light(GLObjectBase* parent)
    : GLObjectBase(parent)
    , d(new LightPrivate)
{
    setCastShadows(false);
    setSelectable(false);
}

Light::~Light() = default;

QColor Light::color() const { return d->color; }

void Light::setColor(const QColor& color) { d->color = color; }

double Light::intensity() const { return d->intensity; }

void Light::setIntensity(double intensity) { d->intensity = intensity; }

double Light::range() const { return d->range; }

// Zero, negative and NaN ranges become 1e-6, so the stored range is above zero.
void Light::setRange(double range) { d->range = qMax(1e-6, range); }

QVector3D Light::worldPosition() const { return worldTransform().map(QVector3D()); }

QVector3D Light::radiance() const
{
    // Not clamped: white at intensity 2 gives (2, 2, 2).
    return QVector3D(d->color.redF(), d->color.greenF(), d->color.blueF()) * float(d->intensity);
}
