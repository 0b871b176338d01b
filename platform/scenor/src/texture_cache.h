#pragma once

#include <QHash>
#include <QImage>
#include <QString>

class QOpenGLFunctions_3_3_Core;

// The 2D textures of a view's context, one per image file; unreadable files map to 0.
class TextureCache {
public:
    explicit TextureCache(QOpenGLFunctions_3_3_Core* gl);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    unsigned texture(const QString& path);
    void clear();

    // The sampling of every image texture: trilinear, wrapped as given on all of the target's
    // axes. Sets the texture bound to target.
    static void setImageSampling(QOpenGLFunctions_3_3_Core* gl, unsigned target, int wrap);
    // Uploads an RGBA8888 image and its mipmap levels, halved on the CPU, as sRGB to target (a
    // 2D texture or a cube face). The GL's own mipmap generation would first compile a blit
    // shader on a software rasteriser: the longest step of a first frame.
    static void uploadWithMipmaps(
        QOpenGLFunctions_3_3_Core* gl, unsigned target, const QImage& image);

    // Larger images are refused, so that a texture named by a model cannot exhaust memory.
    static constexpr int maxSide = 8192;

private:
    unsigned load(const QString& path);

    QOpenGLFunctions_3_3_Core* m_gl;
    QHash<QString, unsigned> m_textures;
};
