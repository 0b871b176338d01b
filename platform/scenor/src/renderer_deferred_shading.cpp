/*
 * Gives the deferred renderer its name and passes drawing and shader reloads on to a
 * FrameRenderer. That one is built for the same view as the base class, with Deferred as its fixed
 * choice of mode.
 */
#include "frame_renderer.h"

#include <scenor/renderer_deferred_shading.h>

class RendererDeferredShadingPrivate {
public:
    explicit RendererDeferredShadingPrivate(Scenor* view)
        : frame(view, FrameRenderer::Deferred)
    {
    }

    FrameRenderer frame;
};

RendererDeferredShading::RendererDeferredShading(Scenor* view)
    : Renderer(view)
    , d(new RendererDeferredShadingPrivate(view))
{
}

RendererDeferredShading::~RendererDeferredShading() = default;

QString RendererDeferredShading::name() const { return QStringLiteral("deferred shading"); }

void RendererDeferredShading::render() { d->frame.render(); }

void RendererDeferredShading::reloadShaders() { d->frame.reloadShaders(); }
