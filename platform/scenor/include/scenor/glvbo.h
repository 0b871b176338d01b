#pragma once

#include <scenor/scenor_export.h>

#include <QVector2D>
#include <QVector3D>
#include <QVector>

#include <memory>

class GLVBOPrivate;
class QOpenGLFunctions_3_3_Core;

/// The vertex data of an object: kept on the CPU (for bounds and picking) and mirrored in a GL
/// vertex array, which is refilled on the next draw after rebuffer().
class SCENOR_EXPORT GLVBO {
public:
    /// OpenGL primitive kinds the buffer can hold.
    enum Primitive {
        Points = 0x0000, ///< Each vertex a point.
        Lines = 0x0001, ///< Each two indices (or vertices) a line.
        Triangles = 0x0004 ///< Each three indices (or vertices) a triangle.
    };

    /// An empty buffer of triangles.
    GLVBO();
    /// Frees the GL buffers in the context they were made in, when that still exists.
    ~GLVBO();
    GLVBO(const GLVBO&) = delete;
    GLVBO& operator=(const GLVBO&) = delete;

    /// Vertex positions in the object's space.
    QVector<QVector3D> vertices;
    /// One normal per vertex; missing ones point along +z.
    QVector<QVector3D> normals;
    /// One texture coordinate per vertex; missing ones are (0, 0).
    QVector<QVector2D> texCoords;
    /// Indices into vertices per primitive; empty draws the vertices in order.
    QVector<unsigned> indices;
    /// What the vertices or indices make.
    Primitive primitive = Triangles;

    /// Marks the data for upload on the next draw; with recalcNormals, the normals are first
    /// rebuilt from the triangles (smooth, area-weighted).
    void rebuffer(bool recalcNormals);
    /// Empties the data (the primitive kind stays) and marks it for upload.
    void clear();
    /// True when there are no vertices.
    bool isEmpty() const;
    /// The number of indices, or of vertices when there are no indices.
    int elementCount() const;

    /// Draws with attribute 0 position, 1 normal, 2 texture coordinate; needs a current context.
    void draw(QOpenGLFunctions_3_3_Core* gl);

private:
    void upload(QOpenGLFunctions_3_3_Core* gl);
    void releaseGL();

    std::unique_ptr<GLVBOPrivate> d;
};
