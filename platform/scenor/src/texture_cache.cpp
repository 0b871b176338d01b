/*
 * Loads image files into GL textures and hands out one id per path. The first request for a path
 * decodes and uploads the file; later ones are answered from the hash. The context behind the
 * given functions must be current for loading, clearing and destruction.
 */
#include "texture_cache.h"

#include <QImage>
#include <QImageReader>
#include <QOpenGLFunctions_3_3_Core>

TextureCache::TextureCache(QOpenGLFunctions_3_3_Core* gl)
    : m_gl(gl)
{
}

TextureCache::~TextureCache() { clear(); }

unsigned TextureCache::texture(const QString& path)
{
    if (path.isEmpty())
        return 0;
    auto it = m_textures.constFind(path);
    if (it != m_textures.constEnd())
        return it.value();
    const unsigned id = load(path);
    // A failed load is kept as 0 too, so a bad file is not read again each time it is asked for.
    m_textures.insert(path, id);
    return id;
}

unsigned TextureCache::load(const QString& path)
{
    QImageReader reader(path);
    // The size is asked for before decoding, so an oversized image is turned away without its
    // pixels being allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return 0;
    // GL's rows run bottom up, as the models' texture coordinates expect.
    const QImage image = reader.read().convertToFormat(QImage::Format_RGBA8888).mirrored();
    if (image.isNull())
        return 0;
    GLuint id = 0;
    m_gl->glGenTextures(1, &id);
    m_gl->glBindTexture(GL_TEXTURE_2D, id);
    uploadWithMipmaps(m_gl, GL_TEXTURE_2D, image);
    setImageSampling(m_gl, GL_TEXTURE_2D, GL_REPEAT);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

void TextureCache::uploadWithMipmaps(
    QOpenGLFunctions_3_3_Core* gl, unsigned target, const QImage& image)
{
    // The image must not be null, as the loop ends only at a 1 x 1 level. For 300 x 200 the levels
    // go 150 x 100, 75 x 50, 37 x 25 and so on down to 2 x 1 and 1 x 1.
    QImage level = image.convertToFormat(QImage::Format_RGBA8888);
    for (int i = 0;; ++i) {
        gl->glTexImage2D(target, i, GL_SRGB8_ALPHA8, level.width(), level.height(), 0, GL_RGBA,
            GL_UNSIGNED_BYTE, level.constBits());
        if (level.width() == 1 && level.height() == 1)
            break;
        level = level
                    .scaled(qMax(1, level.width() / 2), qMax(1, level.height() / 2),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGBA8888);
    }
}

void TextureCache::setImageSampling(QOpenGLFunctions_3_3_Core* gl, unsigned target, int wrap)
{
    gl->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    gl->glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (target == GL_TEXTURE_CUBE_MAP)
        gl->glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
}

void TextureCache::clear()
{
    // Entries of 0 stand for failed loads and own no texture.
    for (unsigned id : std::as_const(m_textures))
        if (id)
            m_gl->glDeleteTextures(1, &id);
    m_textures.clear();
}
