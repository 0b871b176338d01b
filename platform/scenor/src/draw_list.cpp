/*
 * Walks the object tree once per collect(), carrying each parent's transform down, and files
 * visible objects with geometry into lists by how they are drawn.
 */
#include "draw_list.h"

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
    // Hiding an object hides its whole subtree.
    if (!obj->isVisible())
        return;
    const QMatrix4x4 world = parentWorld * obj->transform();
    // Lights and empty objects are not listed, but their children are still visited.
    if (!obj->vbo()->isEmpty() && !obj->isLight()) {
        const Item item { obj, world };
        if (obj->vbo()->primitive != GLVBO::Triangles)
            overlay.append(item);
        else if (obj->pass() == GLObjectBase::Transparent)
            transparent.append(item);
        else
            opaque.append(item);
    }
    for (GLObjectBase* child : obj->children())
        add(child, world);
}

void DrawList::sortTransparent(const QVector3D& eye)
{
    std::stable_sort(transparent.begin(), transparent.end(), [&eye](const Item& a, const Item& b) {
        const QVector3D ca = a.world.map(a.object->boundingBox().center());
        const QVector3D cb = b.world.map(b.object->boundingBox().center());
        // Farthest first; squared distances order the same and save the roots.
        return (ca - eye).lengthSquared() > (cb - eye).lengthSquared();
    });
}
