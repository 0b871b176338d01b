/*
 * Implements a node of the scene tree with its placement, material and vertex buffer, all kept in
 * the private object. The placement setters only store values: buildTransform has to run before
 * the matrix shows them, and checkPass before a changed material affects the pass. addChild and
 * removeChild keep the node's own parent and child links in step with the QObject parent. World
 * transforms, bounding boxes and name searches are worked out by walking those links on each call.
 */
#include "globject_base_p.h"

#include <scenor/globject_base.h>
#include <scenor/glvbo.h>

#include <QOpenGLFunctions_3_3_Core>

GLObjectBase::GLObjectBase(GLObjectBase* parent)
    : d(new GLObjectBasePrivate)
{
    if (parent)
        parent->addChild(this);
}

GLObjectBase::~GLObjectBase()
{
    // Children go first, while this object still exists for their removeChild calls.
    const QList<GLObjectBase*> kids = d->children;
    // The loop runs over a copy because each child's destructor calls removeChild, which changes
    // d->children.
    for (GLObjectBase* child : kids)
        delete child;
    if (d->parent)
        d->parent->removeChild(this);
}

QString GLObjectBase::name() const { return d->name; }

QVector3D GLObjectBase::position() const { return d->position; }

void GLObjectBase::setPosition(const QVector3D& position) { d->position = position; }

QVector3D GLObjectBase::rotation() const { return d->rotation; }

void GLObjectBase::setRotation(const QVector3D& degrees) { d->rotation = degrees; }

QVector3D GLObjectBase::scale() const { return d->scale; }

void GLObjectBase::setScale(const QVector3D& scale) { d->scale = scale; }

QMatrix4x4 GLObjectBase::transform() const { return d->transform; }

Material& GLObjectBase::material() { return d->material; }

const Material& GLObjectBase::material() const { return d->material; }

void GLObjectBase::setMaterial(const Material& material) { d->material = material; }

bool GLObjectBase::isVisible() const { return d->visible; }

void GLObjectBase::setVisible(bool visible) { d->visible = visible; }

int GLObjectBase::renderMode() const { return d->renderMode; }

bool GLObjectBase::castShadows() const { return d->castShadows; }

void GLObjectBase::setCastShadows(bool cast) { d->castShadows = cast; }

bool GLObjectBase::isSelectable() const { return d->selectable; }

void GLObjectBase::setSelectable(bool selectable) { d->selectable = selectable; }

GLObjectBase* GLObjectBase::parentObject() const { return d->parent; }

GLVBO* GLObjectBase::vbo() const { return d->vbo.get(); }

GLObjectBase::Pass GLObjectBase::pass() const { return d->pass; }

void GLObjectBase::setName(const QString& name)
{
    d->name = name;
    setObjectName(name);
}

// The calls multiply from the left, so a point is scaled first, then turned about x, y and z, and
// moved last. With scale 2, no rotation and position (5, 0, 0), the point (1, 0, 0) lands at (7,
// 0, 0).
void GLObjectBase::buildTransform()
{
    d->transform.setToIdentity();
    d->transform.translate(d->position);
    d->transform.rotate(d->rotation.z(), 0, 0, 1);
    d->transform.rotate(d->rotation.y(), 0, 1, 0);
    d->transform.rotate(d->rotation.x(), 1, 0, 0);
    d->transform.scale(d->scale);
}

// Uses the stored matrices of all ancestors, so each of them must have been built after its last
// change.
QMatrix4x4 GLObjectBase::worldTransform() const
{
    return d->parent ? d->parent->worldTransform() * d->transform : d->transform;
}

// The box is in this object's own coordinates: its own transform is not applied, only those of the
// children. A child that is not selectable is left out together with its whole subtree.
BoundingBox GLObjectBase::boundingBox() const
{
    BoundingBox box;
    for (const QVector3D& v : d->vbo->vertices)
        box.include(v);
    for (const GLObjectBase* child : d->children) {
        if (!child->isSelectable())
            continue;
        const BoundingBox childBox = child->boundingBox();
        if (!childBox.isEmpty())
            box.unite(childBox.transformed(child->transform()));
    }
    return box;
}

// Any other value is ignored and the old mode stays.
void GLObjectBase::setRenderMode(int mode)
{
    if (mode == GL_POINT || mode == GL_LINE || mode == GL_FILL)
        d->renderMode = mode;
}

void GLObjectBase::addChild(GLObjectBase* child)
{
    if (!child || child == this || child->d->parent == this)
        return;
    // An ancestor cannot become its own descendant.
    for (const GLObjectBase* p = this; p; p = p->d->parent)
        if (p == child)
            return;
    // Without this the old parent would keep the child in its list and delete it in its
    // destructor.
    if (child->d->parent)
        child->d->parent->removeChild(child);
    child->d->parent = this;
    child->setParent(this);
    d->children.append(child);
}

// The child is detached but not deleted, so the caller has to give it a new parent or delete it.
void GLObjectBase::removeChild(GLObjectBase* child)
{
    if (!child || child->d->parent != this)
        return;
    d->children.removeOne(child);
    child->d->parent = nullptr;
    child->setParent(nullptr);
}

// The recursive list is depth first, each child directly followed by its own descendants, so
// findChild returns the first match in that order.
QList<GLObjectBase*> GLObjectBase::children(bool recursive) const
{
    if (!recursive)
        return d->children;
    QList<GLObjectBase*> all;
    for (GLObjectBase* child : d->children) {
        all.append(child);
        all.append(child->children(true));
    }
    return all;
}

GLObjectBase* GLObjectBase::findChild(const QString& name, bool recursive) const
{
    for (GLObjectBase* child : children(recursive))
        if (child->name() == name)
            return child;
    return nullptr;
}

// Transparency wins when a material is both transparent and reflective.
void GLObjectBase::checkPass()
{
    if (d->material.isTransparent())
        d->pass = Transparent;
    else if (d->material.isReflective())
        d->pass = Reflective;
    else
        d->pass = Opaque;
}

void GLObjectBase::animate(double) { }

void GLObjectBase::draw(QOpenGLFunctions_3_3_Core* gl) { d->vbo->draw(gl); }
