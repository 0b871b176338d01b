/*
 * Passes drawing and shader reloads on to a FrameRenderer built in Forward mode for the renderer's
 * view, and reports "simple" as the name of this way of drawing.
 */
#include "frame_renderer.h"

#include <scenor/renderer_simple.h>

class RendererSimplePrivate {
public:
    explicit RendererSimplePrivate(Scenor* view)
        : frame(view, FrameRenderer::Forward)
    {
    }

    FrameRenderer frame;
};

RendererSimple::RendererSimple(Scenor* view)
    : Renderer(view)
    , d(new RendererSimplePrivate(view))
{
}

RendererSimple::~RendererSimple() = default;

QString RendererSimple::name() const { return QStringLiteral("simple"); }

void RendererSimple::render() { d->frame.render(); }

void RendererSimple::reloadShaders() { d->frame.reloadShaders(); }
