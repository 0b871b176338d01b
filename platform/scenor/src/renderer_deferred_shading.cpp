/*
 * Presents deferred shading as a Renderer by forwarding rendering and shader reloads to a
 * FrameRenderer created in its Deferred mode for the same view.
 */
#include "frame_renderer.h"

#include <scenor/renderer_deferred_shading.h>

RendererDeferredShading::RendererDeferredShading(Scenor* view)
    : Renderer(view)
    , m_frame(new FrameRenderer(view, FrameRenderer::Deferred))
{
}

RendererDeferredShading::~RendererDeferredShading() = default;

QString RendererDeferredShading::name() const { return QStringLiteral("deferred shading"); }

void RendererDeferredShading::render() { m_frame->render(); }

void RendererDeferredShading::reloadShaders() { m_frame->reloadShaders(); }
