/*
 * Forms the scene tree: an object has a local transform, a vertex buffer and children, and world
 * transforms and bounding boxes come from walking the tree. A link is held twice, in m_children
 * with m_parent and in the QObject parent, so addChild and removeChild change both together.
 */
#include <scenor/globject_base.h>
#include <scenor/glvbo.h>

#include <QOpenGLFunctions_3_3_Core>

GLObjectBase::GLObjectBase(GLObjectBase* parent)
    : m_renderMode(GL_FILL)
    , m_vbo(new GLVBO)
{
    if (parent)
        parent->addChild(this);
}

GLObjectBase::~GLObjectBase()
{
    // Children go first, while this object still exists for their removeChild calls.
    const QList<GLObjectBase*> kids = m_children;
    // The loop runs over a copy, since a deleted child takes itself out of m_children.
    for (GLObjectBase* child : kids)
        delete child;
    if (m_parent)
        m_parent->removeChild(this);
    delete m_vbo;
}

void GLObjectBase::setName(const QString& name)
{
    m_name = name;
    setObjectName(name);
}

void GLObjectBase::buildTransform()
{
    // Each call multiplies on the right, so a vertex is scaled first, then turned about x, y and
    // z, and moved last.
    m_transform.setToIdentity();
    m_transform.translate(m_position);
    m_transform.rotate(m_rotation.z(), 0, 0, 1);
    m_transform.rotate(m_rotation.y(), 0, 1, 0);
    m_transform.rotate(m_rotation.x(), 1, 0, 0);
    m_transform.scale(m_scale);
}

QMatrix4x4 GLObjectBase::worldTransform() const
{
    return m_parent ? m_parent->worldTransform() * m_transform : m_transform;
}

// The box is in this object's own space, before m_transform; a child's box is brought up one level
// by the child's transform. An unselectable child is left out with its whole subtree.
BoundingBox GLObjectBase::boundingBox() const
{
    BoundingBox box;
    for (const QVector3D& v : m_vbo->vertices)
        box.include(v);
    for (const GLObjectBase* child : m_children) {
        if (!child->isSelectable())
            continue;
        const BoundingBox childBox = child->boundingBox();
        if (!childBox.isEmpty())
            box.unite(childBox.transformed(child->transform()));
    }
    return box;
}

void GLObjectBase::setRenderMode(int mode)
{
    if (mode == GL_POINT || mode == GL_LINE || mode == GL_FILL)
        m_renderMode = mode;
}

void GLObjectBase::addChild(GLObjectBase* child)
{
    if (!child || child == this || child->m_parent == this)
        return;
    // An ancestor cannot become its own descendant.
    for (const GLObjectBase* p = this; p; p = p->m_parent)
        if (p == child)
            return;
    // The old parent must let go first, because removeChild clears the very links set below.
    if (child->m_parent)
        child->m_parent->removeChild(child);
    child->m_parent = this;
    child->setParent(this);
    m_children.append(child);
}

void GLObjectBase::removeChild(GLObjectBase* child)
{
    if (!child || child->m_parent != this)
        return;
    // The child is detached, not deleted, so the caller now has to look after it.
    m_children.removeOne(child);
    child->m_parent = nullptr;
    child->setParent(nullptr);
}

QList<GLObjectBase*> GLObjectBase::children(bool recursive) const
{
    if (!recursive)
        return m_children;
    QList<GLObjectBase*> all;
    // Depth first, a parent before its descendants; findChild returns the first match in this
    // order.
    for (GLObjectBase* child : m_children) {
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

void GLObjectBase::checkPass()
{
    // Transparency is tested first, so a material that is both transparent and reflective goes to
    // the transparent pass.
    if (m_material.isTransparent())
        m_pass = Transparent;
    else if (m_material.isReflective())
        m_pass = Reflective;
    else
        m_pass = Opaque;
}

void GLObjectBase::animate(double) { }

void GLObjectBase::draw(QOpenGLFunctions_3_3_Core* gl) { m_vbo->draw(gl); }
