#pragma once

#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

// A box spanning origin to origin + (width, height, depth). Its render mode picks its geometry:
// GL_FILL six lit faces, GL_LINE its twelve edges, GL_POINT its eight corners.
class SCENOR_EXPORT GLPrimitiveCube : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth)

public:
    GLPrimitiveCube(double width, double height, double depth, QVector3D origin,
        GLObjectBase* parent = nullptr);

    void setRenderMode(int mode) override;
    // Width of the edges in line mode and size of the corners in point mode, in pixels.
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

    void draw(QOpenGLFunctions_3_3_Core* gl) override;

private:
    void buildGeometry();

    QVector3D m_size;
    QVector3D m_origin;
    double m_lineWidth = 1.0;
};
