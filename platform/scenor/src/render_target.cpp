/*
 * Builds and frees a framebuffer with its attachments. create() makes single-sampled attachments
 * as textures and multisampled ones as renderbuffers; shareDepth() can then swap in another
 * target's depth texture. Both end in finish(), which checks completeness and releases everything
 * on failure, so isValid() tells whether the target can be bound. GL calls here need the owning
 * context current; when that context is gone, forget() takes the place of release().
 */
#include "render_target.h"

#include <QOpenGLFunctions_3_3_Core>

RenderTarget::~RenderTarget() { release(); }

bool RenderTarget::create(QOpenGLFunctions_3_3_Core* gl, const QSize& size,
    const QList<unsigned>& formats, bool depth, int samples, bool mipmapped)
{
    // Allows repeated calls, for example on resize; the old objects are deleted through the old
    // m_gl before it is replaced.
    release();
    m_gl = gl;
    // A zero dimension becomes 1, so size() can differ from the requested size.
    m_size = size.expandedTo(QSize(1, 1));
    m_samples = samples;
    gl->glGenFramebuffers(1, &m_fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    QList<GLenum> drawBuffers;
    for (int i = 0; i < formats.size(); ++i) {
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        // Attachments are numbered in the order of the formats, and shader output i goes to format
        // i.
        drawBuffers << attachment;
        if (samples > 0) {
            GLuint rb = 0;
            gl->glGenRenderbuffers(1, &rb);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, rb);
            gl->glRenderbufferStorageMultisample(
                GL_RENDERBUFFER, samples, formats[i], m_size.width(), m_size.height());
            gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
            // Renderbuffers are kept apart from textures, so texture() returns 0 for a
            // multisampled target.
            m_renderbuffers << rb;
            continue;
        }
        GLuint tex = 0;
        gl->glGenTextures(1, &tex);
        gl->glBindTexture(GL_TEXTURE_2D, tex);
        // The null pointer allocates storage without uploading; the format and type arguments
        // describe pixel data that is not supplied here.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, formats[i], m_size.width(), m_size.height(), 0, GL_RGBA,
            GL_FLOAT, nullptr);
        gl->glTexParameteri(
            GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Allocates the smaller levels, without which the mipmapped filter would find the texture
        // incomplete. They have to be generated again after drawing.
        if (mipmapped)
            gl->glGenerateMipmap(GL_TEXTURE_2D);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, tex, 0);
        m_textures << tex;
    }
    if (depth) {
        m_ownsDepth = true;
        if (samples > 0) {
            GLuint rb = 0;
            gl->glGenRenderbuffers(1, &rb);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, rb);
            gl->glRenderbufferStorageMultisample(
                GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, m_size.width(), m_size.height());
            gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
            // m_depth stays 0 here, so depthTexture() returns 0 and shareDepth() refuses this
            // target as a source.
            m_renderbuffers << rb;
        } else {
            gl->glGenTextures(1, &m_depth);
            gl->glBindTexture(GL_TEXTURE_2D, m_depth);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m_size.width(),
                m_size.height(), 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl->glFramebufferTexture2D(
                GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
        }
    }
    // Without colour attachments there is nothing to draw to or read from, and the default buffers
    // would make the framebuffer incomplete in OpenGL 3.3.
    if (drawBuffers.isEmpty()) {
        gl->glDrawBuffer(GL_NONE);
        gl->glReadBuffer(GL_NONE);
    } else {
        gl->glDrawBuffers(drawBuffers.size(), drawBuffers.constData());
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return finish();
}

bool RenderTarget::shareDepth(const RenderTarget& other)
{
    if (!m_fbo || !other.m_depth)
        return false;
    // The target's own depth texture is deleted before its name is overwritten, otherwise it could
    // no longer be freed.
    if (m_ownsDepth && m_depth)
        m_gl->glDeleteTextures(1, &m_depth);
    // Ownership stays with the other target, which must keep the texture alive while this one uses
    // it.
    m_ownsDepth = false;
    m_depth = other.m_depth;
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
    return finish();
}

bool RenderTarget::finish()
{
    const bool complete = m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Framebuffer 0 is left bound, so callers have to bind their target before drawing.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        release();
    return complete;
}

void RenderTarget::release()
{
    if (!m_gl)
        return;
    if (!m_textures.isEmpty())
        m_gl->glDeleteTextures(m_textures.size(), m_textures.constData());
    if (!m_renderbuffers.isEmpty())
        m_gl->glDeleteRenderbuffers(m_renderbuffers.size(), m_renderbuffers.constData());
    // A borrowed depth texture is left to its owner.
    if (m_ownsDepth && m_depth)
        m_gl->glDeleteTextures(1, &m_depth);
    if (m_fbo)
        m_gl->glDeleteFramebuffers(1, &m_fbo);
    // Clearing the names makes a second call harmless. m_size keeps its value, so a matching size
    // alone does not prove that the target exists.
    m_textures.clear();
    m_renderbuffers.clear();
    m_depth = 0;
    m_ownsDepth = false;
    m_fbo = 0;
}

void RenderTarget::forget()
{
    m_textures.clear();
    m_renderbuffers.clear();
    m_depth = 0;
    m_ownsDepth = false;
    m_fbo = 0;
    // With no function table left, a later release() or the destructor returns at once.
    m_gl = nullptr;
}

void RenderTarget::bind() const
{
    // Needs an earlier create(). The viewport is set as well, since it is not part of the
    // framebuffer's state.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_gl->glViewport(0, 0, m_size.width(), m_size.height());
}
