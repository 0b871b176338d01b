/*
 * Keeps a plain pointer to a renderer's view, without owning it.
 */
#include <scenor/renderer.h>

class RendererPrivate {
public:
    Scenor* view;
};

Renderer::Renderer(Scenor* view)
    : d(new RendererPrivate { view })
{
}

Renderer::~Renderer() = default;

Scenor* Renderer::view() const { return d->view; }
