#pragma once

#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <memory>

class GLPrimitiveCubePrivate;

/// A box spanning origin to origin + (width, height, depth). Its render mode picks its geometry:
/// GL_FILL six lit faces, GL_LINE its twelve edges, GL_POINT its eight corners.
class SCENOR_EXPORT GLPrimitiveCube : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth)

public:
    /// A box of the given sizes from origin, named "cube", added to parent when one is given.
    GLPrimitiveCube(double width, double height, double depth, QVector3D origin,
        GLObjectBase* parent = nullptr);
    ~GLPrimitiveCube() override;

    /// Sets the render mode and rebuilds the geometry that mode draws.
    void setRenderMode(int mode) override;
    /// Width of the edges in line mode and size of the corners in point mode, in pixels.
    double lineWidth() const;
    /// Sets the width of the edges and the size of the corners, in pixels.
    void setLineWidth(double width);

    /// Draws the box, its edges or its corners at lineWidth().
    void draw(QOpenGLFunctions_3_3_Core* gl) override;

private:
    void buildGeometry();

    std::unique_ptr<GLPrimitiveCubePrivate> d;
};
