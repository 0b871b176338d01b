/*
 * Builds a box in the inherited vertex buffer as faces, edges or corner points, depending on the
 * render mode. The three forms need different vertices and primitives, so a change of mode
 * rebuilds the geometry. Drawing sets the line width or point size, leaves the rest to the base
 * class and then restores both to 1.
 */
#include <scenor/glprimitive_cube.h>
#include <scenor/glvbo.h>

#include <QOpenGLFunctions_3_3_Core>

class GLPrimitiveCubePrivate {
public:
    QVector3D size;
    // The corner from which the size is added, not the centre of the box.
    QVector3D origin;
    double lineWidth = 1.0;
};

GLPrimitiveCube::GLPrimitiveCube(
    double width, double height, double depth, QVector3D origin, GLObjectBase* parent)
    : GLObjectBase(parent)
    , d(new GLPrimitiveCubePrivate { QVector3D(float(width), float(height), float(depth)), origin })
{
    setName(QStringLiteral("cube"));
    buildTransform();
    buildGeometry();
}

GLPrimitiveCube::~GLPrimitiveCube() = default;

double GLPrimitiveCube::lineWidth() const { return d->lineWidth; }

void GLPrimitiveCube::setLineWidth(double width) { d->lineWidth = width; }

void GLPrimitiveCube::setRenderMode(int mode)
{
    GLObjectBase::setRenderMode(mode);
    buildGeometry();
}

void GLPrimitiveCube::draw(QOpenGLFunctions_3_3_Core* gl)
{
    if (renderMode() == GL_LINE)
        gl->glLineWidth(float(qBound(1.0, d->lineWidth, 10.0)));
    else if (renderMode() == GL_POINT)
        gl->glPointSize(float(qBound(1.0, d->lineWidth, 64.0)));
    GLObjectBase::draw(gl);
    gl->glLineWidth(1);
    gl->glPointSize(1);
}

void GLPrimitiveCube::buildGeometry()
{
    GLVBO& b = *vbo();
    b.clear();
    // The bits of the corner number choose x, y and z: corner 5 is binary 101, so it lies at the
    // origin plus (width, 0, depth).
    auto corner = [this](int i) {
        return d->origin
            + QVector3D(
                (i & 1) ? d->size.x() : 0, (i & 2) ? d->size.y() : 0, (i & 4) ? d->size.z() : 0);
    };
    if (renderMode() != GL_FILL) {
        for (int i = 0; i < 8; ++i) {
            b.vertices << corner(i);
            b.normals << (corner(i) - (d->origin + d->size / 2)).normalized();
        }
        if (renderMode() == GL_LINE) {
            // Each of the 12 edges is written once, from the corner whose bit is clear. Corner 1
            // gives 1-3 and 1-5, while 0-1 was already written by corner 0.
            b.primitive = GLVBO::Lines;
            // Corners differing in one bit share an edge.
            for (int i = 0; i < 8; ++i)
                for (int bit = 1; bit < 8; bit <<= 1)
                    if (!(i & bit))
                        b.indices << unsigned(i) << unsigned(i | bit);
        } else {
            b.primitive = GLVBO::Points;
        }
        b.rebuffer(false);
        return;
    }
    b.primitive = GLVBO::Triangles;
    // Each face: its normal axis, the sign, and its four corners counter-clockwise from outside.
    const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 },
        { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    // The rows must match those of faces: row 0 has corners with z at the origin, so it looks
    // along -z.
    const QVector3D normals[6]
        = { { 0, 0, -1 }, { 0, 0, 1 }, { 0, -1, 0 }, { 0, 1, 0 }, { -1, 0, 0 }, { 1, 0, 0 } };
    const QVector2D uvs[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (int f = 0; f < 6; ++f) {
        // Faces do not share vertices, because a corner needs another normal and texture
        // coordinate on each of its three faces. That makes 24 vertices, and the second face
        // starts at base 4 with triangles 4, 5, 6 and 4, 6, 7.
        const unsigned base = unsigned(b.vertices.size());
        for (int k = 0; k < 4; ++k) {
            b.vertices << corner(faces[f][k]);
            b.normals << normals[f];
            b.texCoords << uvs[k];
        }
        b.indices << base << base + 1 << base + 2 << base << base + 2 << base + 3;
    }
    b.rebuffer(false);
}
