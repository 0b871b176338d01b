#pragma once

#include <scenor/scenor_export.h>

#include <QColor>
#include <QSharedPointer>
#include <QString>

class GLCubeTexture;

// The look of a surface. A plain value: copies share the cube texture they were given.
class SCENOR_EXPORT Material {
public:
    Material();

    QColor ambient;
    QColor diffuse;
    QColor specular;
    QColor emission;
    double shininess = 32.0;
    double specularFactor = 1.0;
    double emissionFactor = 0.0;
    // 1 is opaque, 0 invisible.
    double opacity = 1.0;
    // The share of the environment mirrored by the surface: 0 none, 1 a perfect mirror.
    double reflectivity = 0.0;
    // Absolute path of the diffuse texture, empty for none.
    QString diffuseTexture;

    GLCubeTexture& cubeTexture();
    const GLCubeTexture* cubeTextureIfAny() const;
    void setCubeTexture(const QSharedPointer<GLCubeTexture>& texture);

    bool isTransparent() const;
    bool isReflective() const;

    bool operator==(const Material& other) const;
    bool operator!=(const Material& other) const { return !(*this == other); }

private:
    QSharedPointer<GLCubeTexture> m_cubeTexture;
};
