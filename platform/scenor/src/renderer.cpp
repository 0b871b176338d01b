/*
 * Keeps the view pointer that derived renderers pass in.
 */
#include <scenor/renderer.h>

Renderer::Renderer(Scenor* view)
    : m_view(view)
{
}

Renderer::~Renderer() = default;
