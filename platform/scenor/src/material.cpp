/*
 * Stores a surface's colours, factors and textures. The cube map sits behind a shared pointer: the
 * mutable accessor creates it on demand, while the const one reports it once it is valid.
 */
#include <scenor/glcube_texture.h>
#include <scenor/material.h>

Material::Material()
    : ambient(51, 51, 51)
    , diffuse(204, 204, 204)
    , specular(255, 255, 255)
    , emission(0, 0, 0)
{
}

GLCubeTexture& Material::cubeTexture()
{
    if (!m_cubeTexture)
        m_cubeTexture = QSharedPointer<GLCubeTexture>::create();
    return *m_cubeTexture;
}

const GLCubeTexture* Material::cubeTextureIfAny() const
{
    // A map that was created but never successfully loaded counts as none.
    return m_cubeTexture && m_cubeTexture->isValid() ? m_cubeTexture.data() : nullptr;
}

void Material::setCubeTexture(const QSharedPointer<GLCubeTexture>& texture)
{
    m_cubeTexture = texture;
}

bool Material::isTransparent() const { return opacity < 0.999; }

bool Material::isReflective() const { return reflectivity > 0.0; }

bool Material::operator==(const Material& other) const
{
    // Cube maps compare by pointer, so two loaded separately from one folder make materials
    // unequal.
    return ambient == other.ambient && diffuse == other.diffuse && specular == other.specular
        && emission == other.emission && shininess == other.shininess
        && specularFactor == other.specularFactor && emissionFactor == other.emissionFactor
        && opacity == other.opacity && reflectivity == other.reflectivity
        && diffuseTexture == other.diffuseTexture && m_cubeTexture == other.m_cubeTexture;
}
