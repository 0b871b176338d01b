/*
 * Holds a mesh in CPU arrays and keeps a copy of it in OpenGL buffers. After editing the arrays a
 * caller has to call rebuffer, which only marks them dirty; the next draw uploads them. A draw in
 * another context first deletes the old GL objects and then makes new ones from the arrays. No GL
 * call is made before the first draw, so a mesh can be built without a current context.
 */
#include "gl_context_guard.h"

#include <scenor/glvbo.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QPointer>

// The GL side of the buffer, made in the context of the first draw.
class GLVBOPrivate {
public:
    unsigned vao = 0;
    unsigned buffers[2] = { 0, 0 };
    bool dirty = true;
    // Negative means that many vertices drawn without indices, positive is the number of indices,
    // and zero draws nothing.
    int uploadedCount = 0;
    QPointer<QOpenGLContext> context;
    QOpenGLFunctions_3_3_Core* gl = nullptr;
};

GLVBO::GLVBO()
    : d(new GLVBOPrivate)
{
}

GLVBO::~GLVBO() { releaseGL(); }

void GLVBO::rebuffer(bool recalcNormals)
{
    if (recalcNormals && primitive == Triangles) {
        // Also resizes the array to one normal per vertex, all zero, so that the faces can be
        // summed into it.
        normals.fill(QVector3D(), vertices.size());
        // Indices left over after the last full triple are ignored.
        for (int i = 0; i + 2 < indices.size(); i += 3) {
            const unsigned a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a >= unsigned(vertices.size()) || b >= unsigned(vertices.size())
                || c >= unsigned(vertices.size()))
                continue;
            // Not normalised: larger faces weigh more.
            const QVector3D n
                = QVector3D::crossProduct(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
        // A sum is zero when no face uses the vertex or its faces cancel out; such a normal
        // becomes +z, as it cannot be normalised.
        for (QVector3D& n : normals)
            n = n.isNull() ? QVector3D(0, 0, 1) : n.normalized();
    }
    d->dirty = true;
}

void GLVBO::clear()
{
    vertices.clear();
    normals.clear();
    texCoords.clear();
    indices.clear();
    d->dirty = true;
}

bool GLVBO::isEmpty() const { return vertices.isEmpty(); }

// Counts the CPU arrays, so it can be higher than what upload keeps after dropping bad indices.
int GLVBO::elementCount() const { return indices.isEmpty() ? vertices.size() : indices.size(); }

// Expects the target context to be current, since the GL objects are created in it and it is
// remembered for their deletion.
void GLVBO::upload(QOpenGLFunctions_3_3_Core* gl)
{
    if (!d->vao) {
        d->context = QOpenGLContext::currentContext();
        d->gl = gl;
        gl->glGenVertexArrays(1, &d->vao);
        gl->glGenBuffers(2, d->buffers);
    }
    // One interleaved record per vertex; missing normals or coordinates are filled in.
    const int n = vertices.size();
    QVector<float> data;
    data.reserve(n * 8);
    for (int i = 0; i < n; ++i) {
        const QVector3D& v = vertices[i];
        const QVector3D nrm = i < normals.size() ? normals[i] : QVector3D(0, 0, 1);
        const QVector2D uv = i < texCoords.size() ? texCoords[i] : QVector2D();
        data << v.x() << v.y() << v.z() << nrm.x() << nrm.y() << nrm.z() << uv.x() << uv.y();
    }
    // Indices past the vertices would make the GPU read outside the buffer.
    QVector<unsigned> safeIndices;
    safeIndices.reserve(indices.size());
    for (unsigned index : indices)
        if (index < unsigned(n))
            safeIndices.append(index);
    const int perPrimitive = primitive == Triangles ? 3 : primitive == Lines ? 2 : 1;
    // Cuts an incomplete primitive off the end: with triangles, 7 indices become 6.
    safeIndices.resize(safeIndices.size() - safeIndices.size() % perPrimitive);

    // The vertex array comes first because it records the index buffer and the attribute layout
    // bound below.
    gl->glBindVertexArray(d->vao);
    gl->glBindBuffer(GL_ARRAY_BUFFER, d->buffers[0]);
    gl->glBufferData(
        GL_ARRAY_BUFFER, data.size() * sizeof(float), data.constData(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->buffers[1]);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, safeIndices.size() * sizeof(unsigned),
        safeIndices.constData(), GL_STATIC_DRAW);
    // A record is 32 bytes long, with the position at byte 0, the normal at 12 and the texture
    // coordinate at 24.
    const GLsizei stride = 8 * sizeof(float);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(
        1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(
        2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    gl->glBindVertexArray(0);
    // If indices were given but none was usable, the count is 0 and nothing is drawn, rather than
    // the bare vertices.
    d->uploadedCount = indices.isEmpty() ? -n : safeIndices.size();
    d->dirty = false;
}

void GLVBO::draw(QOpenGLFunctions_3_3_Core* gl)
{
    if (vertices.isEmpty())
        return;
    if (d->dirty || !d->vao || d->context != QOpenGLContext::currentContext()) {
        // Vertex arrays are not shared between contexts, so the old one is useless here. releaseGL
        // also zeroes the ids, which makes upload generate new objects.
        if (d->vao && d->context != QOpenGLContext::currentContext())
            releaseGL();
        upload(gl);
    }
    gl->glBindVertexArray(d->vao);
    if (d->uploadedCount < 0)
        gl->glDrawArrays(primitive, 0, -d->uploadedCount);
    else if (d->uploadedCount > 0)
        gl->glDrawElements(primitive, d->uploadedCount, GL_UNSIGNED_INT, nullptr);
    gl->glBindVertexArray(0);
}

void GLVBO::releaseGL()
{
    if (!d->vao)
        return;
    GLContextGuard guard(d->context);
    if (guard.isCurrent()) {
        d->gl->glDeleteBuffers(2, d->buffers);
        d->gl->glDeleteVertexArrays(1, &d->vao);
    }
    // The ids are cleared even if the context could not be made current, and the dirty flag makes
    // a later draw upload everything again.
    d->vao = 0;
    d->buffers[0] = d->buffers[1] = 0;
    d->dirty = true;
}
