#pragma once

#include <scenor/renderer.h>

class QOpenGLShaderProgram;

// The least a forward renderer does: every mesh once, one point light per pixel, straight into
// the view's framebuffer. The floor the real renderers are measured against.
class FloorRenderer : public Renderer {
public:
    explicit FloorRenderer(Scenor* view);
    ~FloorRenderer() override;

    QString name() const override { return QStringLiteral("floor"); }
    void render() override;
    void reloadShaders() override { }

private:
    QOpenGLShaderProgram* m_program = nullptr;
};
