/*
 * Flattens the object tree into three lists by how things are drawn, multiplying the transforms on
 * the way down. sortTransparent() works on what collect() gathered, so it has to come after it.
 */
#include "draw_list.h"

#include "globject_base_p.h"

#include <scenor/globject_base.h>
#include <scenor/glvbo.h>

#include <algorithm>

void DrawList::collect(GLObjectBase* root)
{
    opaque.clear();
    transparent.clear();
    overlay.clear();
    if (root)
        add(root, QMatrix4x4());
}

void DrawList::add(GLObjectBase* obj, const QMatrix4x4& parentWorld)
{
    const GLObjectBasePrivate* o = GLObjectBasePrivate::get(obj);
    // A hidden object hides its whole subtree.
    if (!o->visible)
        return;
    const QMatrix4x4 world = parentWorld * o->transform;
    if (!o->vbo->isEmpty() && !obj->isLight()) {
        const Item item { obj, world };
        if (o->vbo->primitive != GLVBO::Triangles)
            overlay.append(item);
        else if (o->pass == GLObjectBase::Transparent)
            transparent.append(item);
        else
            opaque.append(item);
    }
    for (GLObjectBase* child : o->children)
        add(child, world);
}

void DrawList::sortTransparent(const QVector3D& eye)
{
    // Stable, so objects at equal distance keep their tree order from frame to frame instead of
    // flickering.
    std::stable_sort(transparent.begin(), transparent.end(), [&eye](const Item& a, const Item& b) {
        const QVector3D ca = a.world.map(a.object->boundingBox().center());
        const QVector3D cb = b.world.map(b.object->boundingBox().center());
        return (ca - eye).lengthSquared() > (cb - eye).lengthSquared();
    });
}
