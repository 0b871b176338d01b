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

/// A node of the scene: a named transform with optional geometry and a material. Children are
/// owned by their parent (Qt parent-child), the root by the view.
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
    /// The pass that draws the object, chosen by checkPass() from its material.
    enum Pass {
        Opaque, ///< Drawn with the lit scene.
        Reflective, ///< Drawn with the lit scene, mirroring its surroundings.
        Transparent ///< Drawn after the scene, back to front.
    };
    Q_ENUM(Pass)

    /// An empty object at the origin, added to parent's children when one is given.
    explicit GLObjectBase(GLObjectBase* parent = nullptr);
    /// Deletes the children and leaves the parent.
    ~GLObjectBase() override;

    /// The object's name, also its QObject name.
    QString name() const;
    /// Renames the object (and its QObject name).
    void setName(const QString& name);

    /// The translation against the parent.
    QVector3D position() const;
    /// Sets the translation against the parent; takes effect with buildTransform().
    void setPosition(const QVector3D& position);
    /// Euler angles in degrees, applied about x, then y, then z.
    QVector3D rotation() const;
    /// Sets the rotation in degrees; takes effect with buildTransform().
    void setRotation(const QVector3D& degrees);
    /// The scale along the object's own axes.
    QVector3D scale() const;
    /// Sets the scale; takes effect with buildTransform().
    void setScale(const QVector3D& scale);

    /// Rebuilds transform() from position, rotation and scale; call it after changing them.
    void buildTransform();
    /// The transform from this object's space to its parent's.
    QMatrix4x4 transform() const;
    /// The transform from this object's space to the scene's.
    QMatrix4x4 worldTransform() const;

    /// The box of the object's own geometry and of its selectable children, in its own space.
    BoundingBox boundingBox() const;

    /// The object's material, to change in place (call checkPass() afterwards).
    Material& material();
    /// The object's material.
    const Material& material() const;
    /// Replaces the material (call checkPass() afterwards).
    void setMaterial(const Material& material);

    /// False when the object and its children are not drawn.
    bool isVisible() const;
    /// Shows or hides the object and its children.
    void setVisible(bool visible);
    /// GL_POINT, GL_LINE or GL_FILL for this object's polygons.
    int renderMode() const;
    /// Sets GL_POINT, GL_LINE or GL_FILL; other values are ignored.
    virtual void setRenderMode(int mode);
    /// True when the object throws shadows.
    bool castShadows() const;
    /// Chooses whether the object throws shadows.
    void setCastShadows(bool cast);
    /// Whether picking hits the object and its parent's bounding box counts it. Helpers such as
    /// a selection marker switch it off.
    bool isSelectable() const;
    /// Chooses whether picking and the parent's bounding box count the object.
    void setSelectable(bool selectable);

    /// The parent in the scene, null for a root or a free object.
    GLObjectBase* parentObject() const;
    /// Takes ownership of child, removing it from its previous parent first.
    void addChild(GLObjectBase* child);
    /// Gives up child without deleting it; the caller owns it afterwards.
    void removeChild(GLObjectBase* child);
    /// Direct children, or every descendant (depth first, parents before children).
    QList<GLObjectBase*> children(bool recursive = false) const;
    /// The first child (or descendant, when recursive) of the given name, or null.
    GLObjectBase* findChild(const QString& name, bool recursive = true) const;

    /// The object's own geometry; call its rebuffer() after changing it.
    GLVBO* vbo() const;

    /// The pass that draws the object.
    Pass pass() const;
    /// Chooses the render pass from the material; call it after changing the material.
    void checkPass();

    /// Advances the object's own animation by the given time.
    virtual void animate(double seconds);
    /// Draws the object's own geometry (not its children) with the bound program.
    virtual void draw(QOpenGLFunctions_3_3_Core* gl);
    /// True for lights, which the renderers do not draw as geometry.
    virtual bool isLight() const { return false; }

private:
    friend class GLObjectBasePrivate;
    std::unique_ptr<GLObjectBasePrivate> d;
};
