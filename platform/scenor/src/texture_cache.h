#pragma once

#include <QHash>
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

    // Larger images are refused, so that a texture named by a model cannot exhaust memory.
    static constexpr int maxSide = 8192;

private:
    unsigned load(const QString& path);

    QOpenGLFunctions_3_3_Core* m_gl;
    QHash<QString, unsigned> m_textures;
};
