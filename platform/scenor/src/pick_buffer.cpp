/*
 * Answers which object covers a pixel by rendering numbered objects offscreen and reading one
 * pixel back. objectAt() gathers the selectable items, draws each with its list position encoded
 * as a colour, and turns the colour read into an index again. The depth test leaves the nearest
 * object's number in the pixel.
 */
#include "pick_buffer.h"

#include "draw_list.h"
#include "shader_builder.h"

#include <scenor/globject_base.h>
#include <scenor/scenor.h>

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

PickBuffer::PickBuffer(Scenor* view)
    : m_view(view)
{
}

PickBuffer::~PickBuffer() { delete m_program; }

void PickBuffer::reloadShaders() { m_reload = true; }

GLObjectBase* PickBuffer::objectAt(const QPoint& pixel)
{
    QOpenGLFunctions_3_3_Core* gl = m_view->gl();
    if (!gl)
        return nullptr;
    // reloadShaders() just sets the flag; building waits until here, where the context is current.
    // The flag starts true, so the first pick builds the program.
    if (m_reload) {
        delete m_program;
        m_program = ShaderBuilder::build(
            m_view, QStringLiteral("depth.vert"), QStringLiteral("pick.frag"));
        m_reload = false;
    }
    const QSize size = m_view->framebufferSize();
    // Widget positions are logical and count from the top, framebuffer rows from the bottom. At
    // ratio 2 and height 600, (10, 20) becomes (20, 559).
    const QPoint at(int(pixel.x() * m_view->devicePixelRatioF()),
        size.height() - 1 - int(pixel.y() * m_view->devicePixelRatioF()));
    if (!m_program || at.x() < 0 || at.y() < 0 || at.x() >= size.width() || at.y() >= size.height())
        return nullptr;
    if (m_target.size() != size || !m_target.isValid())
        m_target.create(gl, size, { GL_RGBA8 }, true);
    if (!m_target.isValid())
        return nullptr;

    DrawList list;
    list.collect(m_view->rootObject());
    QList<DrawList::Item> items;
    for (const DrawList::Item& item : list.solid())
        if (item.object->isSelectable())
            items << item;

    m_target.bind();
    gl->glEnable(GL_SCISSOR_TEST);
    // Clearing and drawing are confined to the one pixel that is read.
    gl->glScissor(at.x(), at.y(), 1, 1);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    // Blending would mix two numbers into a wrong one.
    gl->glDisable(GL_BLEND);
    m_program->bind();
    m_program->setUniformValue("viewProjection", m_view->projectionMatrix() * m_view->viewMatrix());
    for (int i = 0; i < items.size(); ++i) {
        // Numbers start at 1 because the cleared background reads as 0. Item 299 gets 300, stored
        // as red 44 and green 1, and 44 + 256 gives 300 back.
        const quint32 id = quint32(i + 1);
        m_program->setUniformValue("objectId",
            QVector4D(
                (id & 0xff) / 255.f, ((id >> 8) & 0xff) / 255.f, ((id >> 16) & 0xff) / 255.f, 1.f));
        m_program->setUniformValue("model", items[i].world);
        const int mode = items[i].object->renderMode() != GL_FILL ? items[i].object->renderMode()
                                                                  : m_view->polygonMode();
        gl->glPolygonMode(GL_FRONT_AND_BACK, GLenum(mode));
        items[i].object->draw(gl);
    }
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    uchar rgba[4] = { 0, 0, 0, 0 };
    gl->glReadPixels(at.x(), at.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl->glDisable(GL_SCISSOR_TEST);
    m_program->release();
    const int id = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    return id > 0 && id <= items.size() ? items[id - 1].object : nullptr;
}
