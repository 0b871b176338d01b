/*
 * Borrows a context for one scope: the constructor switches when the wanted context is not yet
 * current and records that in m_switched, and the destructor undoes just such a switch.
 */
#include "gl_context_guard.h"

GLContextGuard::GLContextGuard(QOpenGLContext* context)
    : m_previous(QOpenGLContext::currentContext())
    , m_previousSurface(m_previous ? m_previous->surface() : nullptr)
{
    if (!context)
        return;
    if (context == m_previous) {
        m_current = true;
        return;
    }
    if (context->surface() && context->makeCurrent(context->surface())) {
        m_switched = true;
        m_current = true;
    }
}

GLContextGuard::~GLContextGuard()
{
    if (!m_switched)
        return;
    // With no earlier context and surface to restore, the borrowed context is released instead.
    if (m_previous && m_previousSurface)
        m_previous->makeCurrent(m_previousSurface);
    else if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();
}
