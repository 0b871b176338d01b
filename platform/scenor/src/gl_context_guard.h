#pragma once

#include <QOpenGLContext>
#include <QSurface>

// Makes a context current for the life of the guard (to free its objects from anywhere) and
// puts the previous one back afterwards.
class GLContextGuard {
public:
    explicit GLContextGuard(QOpenGLContext* context);
    ~GLContextGuard();
    GLContextGuard(const GLContextGuard&) = delete;
    GLContextGuard& operator=(const GLContextGuard&) = delete;

    // True when the context is current and its objects can be freed.
    bool isCurrent() const { return m_current; }

private:
    QOpenGLContext* m_previous;
    QSurface* m_previousSurface;
    bool m_switched = false;
    bool m_current = false;
};
