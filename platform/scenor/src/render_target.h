#pragma once

#include <QList>
#include <QSize>

class QOpenGLFunctions_3_3_Core;

// A framebuffer with colour textures of the given internal formats and a depth attachment
// (a texture when single-sampled, so later passes can read it).
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool create(QOpenGLFunctions_3_3_Core* gl, const QSize& size, const QList<unsigned>& formats,
        bool depth, int samples = 0, bool mipmapped = false);
    // Uses another target's depth texture as this target's depth.
    bool shareDepth(const RenderTarget& other);
    void release();
    // Drops the names of a context that is gone, without deleting anything.
    void forget();

    bool isValid() const { return m_fbo != 0; }
    void bind() const;
    unsigned fbo() const { return m_fbo; }
    unsigned texture(int index) const { return m_textures.value(index); }
    unsigned depthTexture() const { return m_depth; }
    QSize size() const { return m_size; }
    int samples() const { return m_samples; }

private:
    bool finish();

    QOpenGLFunctions_3_3_Core* m_gl = nullptr;
    unsigned m_fbo = 0;
    QList<unsigned> m_textures;
    QList<unsigned> m_renderbuffers;
    unsigned m_depth = 0;
    bool m_ownsDepth = false;
    QSize m_size;
    int m_samples = 0;
};
