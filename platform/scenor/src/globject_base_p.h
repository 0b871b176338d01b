#pragma once

#include <scenor/globject_base.h>
#include <scenor/glvbo.h>

#include <qopengl.h>

#include <memory>

// The state of a scene object. The draw list and the renderers read it directly: they walk
// every object of the scene on every frame.
class GLObjectBasePrivate {
public:
    static GLObjectBasePrivate* get(GLObjectBase* object) { return object->d.get(); }
    static const GLObjectBasePrivate* get(const GLObjectBase* object) { return object->d.get(); }

    QString name;
    QVector3D position;
    QVector3D rotation;
    QVector3D scale { 1, 1, 1 };
    QMatrix4x4 transform;
    Material material;
    bool visible = true;
    int renderMode = GL_FILL;
    bool castShadows = true;
    bool selectable = true;
    GLObjectBase::Pass pass = GLObjectBase::Opaque;
    GLObjectBase* parent = nullptr;
    QList<GLObjectBase*> children;
    std::unique_ptr<GLVBO> vbo { new GLVBO };
};
