#pragma once

#include <scenor/scenor_export.h>

#include <QVector2D>
#include <QVector3D>
#include <QVector>

#include <memory>

class GLVBOPrivate;
class QOpenGLFunctions_3_3_Core;

// The vertex data of an object: kept on the CPU (for bounds and picking) and mirrored in a GL
// vertex array, which is refilled on the next draw after rebuffer().
class SCENOR_EXPORT GLVBO {
public:
    // OpenGL primitive kinds the buffer can hold.
    enum Primitive { Points = 0x0000, Lines = 0x0001, Triangles = 0x0004 };

    GLVBO();
    ~GLVBO();
    GLVBO(const GLVBO&) = delete;
    GLVBO& operator=(const GLVBO&) = delete;

    QVector<QVector3D> vertices;
    QVector<QVector3D> normals;
    QVector<QVector2D> texCoords;
    QVector<unsigned> indices;
    Primitive primitive = Triangles;

    // Marks the data for upload on the next draw; with recalcNormals, the normals are first
    // rebuilt from the triangles (smooth, area-weighted).
    void rebuffer(bool recalcNormals);
    void clear();
    bool isEmpty() const;
    int elementCount() const;

    // Draws with attribute 0 position, 1 normal, 2 texture coordinate; needs a current context.
    void draw(QOpenGLFunctions_3_3_Core* gl);

private:
    void upload(QOpenGLFunctions_3_3_Core* gl);
    void releaseGL();

    std::unique_ptr<GLVBOPrivate> d;
};
