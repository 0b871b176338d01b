/*
 * Draws the view's object tree in a single forward pass, with one light and no intermediate
 * buffers. Each frame clears the view's framebuffer, sets the uniforms shared by the frame, then
 * walks the tree from the root, setting the per-object uniforms just before each draw. The shader
 * program is built on the first frame and kept for later ones.
 */
#include "floor_renderer.h"

#include <scenor/globject_base.h>
#include <scenor/glvbo.h>
#include <scenor/light.h>
#include <scenor/scenor.h>

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

namespace {

// Passes world-space position and normal on, so that lighting is computed per pixel in world
// space.
const char* vertexShader = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
uniform mat4 model;
uniform mat4 viewProjection;
uniform mat3 normalMatrix;
out vec3 position;
out vec3 normal;
void main()
{
    vec4 world = model * vec4(inPosition, 1.0);
    position = world.xyz;
    normal = normalMatrix * inNormal;
    gl_Position = viewProjection * world;
})";

const char* fragmentShader = R"(#version 330 core
in vec3 position;
in vec3 normal;
uniform vec3 lightPosition;
uniform vec3 eye;
uniform vec3 diffuse;
out vec4 color;
void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(lightPosition - position);
    vec3 h = normalize(l + normalize(eye - position));
    float d = max(dot(n, l), 0.0);
    color = vec4(pow(diffuse * d + vec3(pow(max(dot(n, h), 0.0), 32.0)) * d, vec3(1.0 / 2.2)), 1.0);
})";

// Expects the program to be bound. An object without geometry is not drawn, but its transform
// still applies to its children.
void drawTree(QOpenGLFunctions_3_3_Core* gl, QOpenGLShaderProgram* p, GLObjectBase* obj,
    const QMatrix4x4& parent)
{
    const QMatrix4x4 world = parent * obj->transform();
    if (!obj->vbo()->isEmpty()) {
        const QColor c = obj->material().diffuse;
        p->setUniformValue("diffuse", QVector3D(c.redF(), c.greenF(), c.blueF()));
        p->setUniformValue("model", world);
        // The inverse transpose keeps normals perpendicular to their surfaces under non-uniform
        // scaling.
        p->setUniformValue("normalMatrix", world.normalMatrix());
        obj->draw(gl);
    }
    for (GLObjectBase* child : obj->children())
        drawTree(gl, p, child, world);
}

} // namespace

FloorRenderer::FloorRenderer(Scenor* view)
    : Renderer(view)
{
}

FloorRenderer::~FloorRenderer() { delete m_program; }

void FloorRenderer::render()
{
    QOpenGLFunctions_3_3_Core* gl = view()->gl();
    // Compiling needs a current OpenGL context, so it waits until the first frame.
    if (!m_program) {
        m_program = new QOpenGLShaderProgram;
        m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader);
        m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader);
        m_program->link();
    }
    const QColor bg = view()->backgroundColor();
    // The view's framebuffer need not be number 0, so its id is asked for on each frame.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, view()->defaultFramebufferObject());
    const QSize size = view()->framebufferSize();
    gl->glViewport(0, 0, size.width(), size.height());
    gl->glClearColor(bg.redF(), bg.greenF(), bg.blueF(), 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    m_program->bind();
    m_program->setUniformValue("viewProjection", view()->projectionMatrix() * view()->viewMatrix());
    m_program->setUniformValue("eye", view()->camera().position());
    // Only the first light counts; a scene without lights is lit from (0, 0, 100).
    const QVector3D light = view()->lights().isEmpty() ? QVector3D(0, 0, 100)
                                                       : view()->lights().first()->worldPosition();
    m_program->setUniformValue("lightPosition", light);
    // The identity matrix makes the root's own transform the start of the world space.
    drawTree(gl, m_program, view()->rootObject(), QMatrix4x4());
    m_program->release();
}
