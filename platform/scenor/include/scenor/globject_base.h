#pragma once

#include <scenor/bounding_box.h>
#include <scenor/material.h>
#include <scenor/scenor_export.h>

#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QVector3D>

#include <memory>

class GLObjectBasePrivate;
class GLVBO;
class QOpenGLFunctions_3_3_Core;

// A node of the scene: a named transform with optional geometry and a material. Children are
// owned by their parent (Qt parent-child), the root by the view.
class SCENOR_EXPORT GLObjectBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QVector3D position READ position WRITE setPosition)
    Q_PROPERTY(QVector3D rotation READ rotation WRITE setRotation)
    Q_PROPERTY(QVector3D scale READ scale WRITE setScale)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible)
    Q_PROPERTY(int renderMode READ renderMode WRITE setRenderMode)
    Q_PROPERTY(bool castShadows READ castShadows WRITE setCastShadows)
    Q_PROPERTY(bool selectable READ isSelectable WRITE setSelectable)

public:
    // The pass that draws the object, chosen by checkPass() from its material.
    enum Pass { Opaque, Reflective, Transparent };
    Q_ENUM(Pass)

    explicit GLObjectBase(GLObjectBase* parent = nullptr);
    ~GLObjectBase() override;

    QString name() const;
    void setName(const QString& name);

    QVector3D position() const;
    void setPosition(const QVector3D& position);
    // Euler angles in degrees, applied about x, then y, then z.
    QVector3D rotation() const;
    void setRotation(const QVector3D& degrees);
    QVector3D scale() const;
    void setScale(const QVector3D& scale);

    // Rebuilds transform() from position, rotation and scale; call it after changing them.
    void buildTransform();
    QMatrix4x4 transform() const;
    // The transform from this object's space to the scene's.
    QMatrix4x4 worldTransform() const;

    // The box of the object's own geometry and of its selectable children, in its own space.
    BoundingBox boundingBox() const;

    Material& material();
    const Material& material() const;
    void setMaterial(const Material& material);

    bool isVisible() const;
    void setVisible(bool visible);
    // GL_POINT, GL_LINE or GL_FILL for this object's polygons.
    int renderMode() const;
    virtual void setRenderMode(int mode);
    bool castShadows() const;
    void setCastShadows(bool cast);
    // Whether picking hits the object and its parent's bounding box counts it. Helpers such as
    // a selection marker switch it off.
    bool isSelectable() const;
    void setSelectable(bool selectable);

    GLObjectBase* parentObject() const;
    // Takes ownership of child, removing it from its previous parent first.
    void addChild(GLObjectBase* child);
    // Gives up child without deleting it; the caller owns it afterwards.
    void removeChild(GLObjectBase* child);
    // Direct children, or every descendant (depth first, parents before children).
    QList<GLObjectBase*> children(bool recursive = false) const;
    GLObjectBase* findChild(const QString& name, bool recursive = true) const;

    GLVBO* vbo() const;

    Pass pass() const;
    // Chooses the render pass from the material; call it after changing the material.
    void checkPass();

    // Advances the object's own animation by the given time.
    virtual void animate(double seconds);
    // Draws the object's own geometry (not its children) with the bound program.
    virtual void draw(QOpenGLFunctions_3_3_Core* gl);
    virtual bool isLight() const { return false; }

private:
    friend class GLObjectBasePrivate;
    std::unique_ptr<GLObjectBasePrivate> d;
};
