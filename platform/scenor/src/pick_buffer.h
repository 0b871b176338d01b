#pragma once

#include "render_target.h"

#include <QPoint>

class GLObjectBase;
class QOpenGLShaderProgram;
class Scenor;

// Finds the object under a pixel by drawing every selectable object in its own flat colour.
class PickBuffer {
public:
    explicit PickBuffer(Scenor* view);
    ~PickBuffer();

    // Needs the view's context current.
    GLObjectBase* objectAt(const QPoint& pixel);
    void reloadShaders();

private:
    Scenor* m_view;
    RenderTarget m_target;
    QOpenGLShaderProgram* m_program = nullptr;
    bool m_reload = true;
};
