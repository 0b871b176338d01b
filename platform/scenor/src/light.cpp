/*
 * Gives a light its place in the object tree and computes its radiance as colour times intensity.
 */
#include <scenor/light.h>

Light::Light(GLObjectBase* parent)
    : GLObjectBase(parent)
{
    setCastShadows(false);
    setSelectable(false);
}

QVector3D Light::worldPosition() const { return worldTransform().map(QVector3D()); }

QVector3D Light::radiance() const
{
    return QVector3D(m_color.redF(), m_color.greenF(), m_color.blueF()) * float(m_intensity);
}
