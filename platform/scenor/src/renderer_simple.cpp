/*
 * Presents forward rendering as the "simple" Renderer by passing rendering and shader reloads to a
 * FrameRenderer in Forward mode.
 */
#include "frame_renderer.h"

#include <scenor/renderer_simple.h>

RendererSimple::RendererSimple(Scenor* view)
    : Renderer(view)
    , m_frame(new FrameRenderer(view, FrameRenderer::Forward))
{
}

RendererSimple::~RendererSimple() = default;

QString RendererSimple::name() const { return QStringLiteral("simple"); }

void RendererSimple::render() { m_frame->render(); }

void RendererSimple::reloadShaders() { m_frame->reloadShaders(); }
