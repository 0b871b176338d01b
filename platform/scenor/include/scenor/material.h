#pragma once

#include <scenor/scenor_export.h>

#include <QColor>
#include <QSharedPointer>
#include <QString>

class GLCubeTexture;

/// The look of a surface. A plain value: copies share the cube texture they were given.
class SCENOR_EXPORT Material {
public:
    /// A grey, slightly shiny, opaque material without textures.
    Material();

    /// Colour reflected of the ambient light.
    QColor ambient;
    /// Colour reflected of the lights, in all directions.
    QColor diffuse;
    /// Colour of the highlights.
    QColor specular;
    /// Colour the surface gives off by itself.
    QColor emission;
    /// Sharpness of the highlights: higher is smaller and sharper.
    double shininess = 32.0;
    /// Strength of the highlights.
    double specularFactor = 1.0;
    /// Strength of the emission colour.
    double emissionFactor = 0.0;
    /// 1 is opaque, 0 invisible.
    double opacity = 1.0;
    /// The share of the environment mirrored by the surface: 0 none, 1 a perfect mirror.
    double reflectivity = 0.0;
    /// Absolute path of the diffuse texture, empty for none.
    QString diffuseTexture;

    /// The environment cube map, made empty on first use when the material has none.
    GLCubeTexture& cubeTexture();
    /// The environment cube map when one with six faces is set, otherwise null.
    const GLCubeTexture* cubeTextureIfAny() const;
    /// Shares the given cube map as the environment (null removes it).
    void setCubeTexture(const QSharedPointer<GLCubeTexture>& texture);

    /// True when the surface is seen through (opacity below 1).
    bool isTransparent() const;
    /// True when the surface mirrors its environment.
    bool isReflective() const;

    /// True when all values are equal and both share the same cube map.
    bool operator==(const Material& other) const;
    /// True when any value differs or the cube maps are not the same.
    bool operator!=(const Material& other) const { return !(*this == other); }

private:
    QSharedPointer<GLCubeTexture> m_cubeTexture;
};
