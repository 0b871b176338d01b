#pragma once

#include <QList>
#include <QMatrix4x4>

class GLObjectBase;

// The visible objects of a frame with their scene transforms, sorted by how they are drawn.
class DrawList {
public:
    struct Item {
        GLObjectBase* object;
        QMatrix4x4 world;
    };

    void collect(GLObjectBase* root);

    // Lit triangle meshes that block light and hide what lies behind them.
    QList<Item> opaque;
    // Lit meshes seen through, drawn last from back to front.
    QList<Item> transparent;
    // Lines, points and particles: drawn unlit over the lit scene.
    QList<Item> overlay;

    QList<Item> solid() const { return opaque + transparent; }
    void sortTransparent(const QVector3D& eye);

private:
    void add(GLObjectBase* obj, const QMatrix4x4& parentWorld);
};
