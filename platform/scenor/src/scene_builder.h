#pragma once

#include <scenor/material.h>

#include <QHash>
#include <QString>
#include <QVector3D>

#include <assimp/matrix3x3.h>
#include <assimp/matrix4x4.h>

struct aiLight;
struct aiMaterial;
struct aiNode;
struct aiScene;
class GLObjectBase;
class Light;

// Turns an imported scene into an object tree: one object per node (its meshes as children
// when it has more than one), with materials and lights. Positions are multiplied by scale;
// texture paths are taken relative to folder.
class SceneBuilder {
public:
    // The world's up axis of a file: the objects here stand on z.
    enum UpAxis { ZUp, YUp };

    SceneBuilder(const aiScene* scene, const QString& folder, double scale);

    // Nodes named so by the importer take the given names instead.
    void renameNodes(const QHash<QString, QString>& names) { m_names = names; }
    // Null when the scene has no root node.
    GLObjectBase* build(UpAxis up);

    // Deeper node trees than any real model has are cut there.
    static constexpr int maxDepth = 64;
    // Larger files are refused rather than read whole into memory.
    static constexpr qint64 maxFileSize = 256 * 1024 * 1024;
    // Most vertices and triangles a model may hold in all, whatever its format packs them in.
    static constexpr quint64 maxVertices = 32 * 1024 * 1024;
    static constexpr quint64 maxFaces = 32 * 1024 * 1024;
    // False, with a reason, when the scene holds more than the limits above.
    static bool withinLimits(const aiScene* scene, QString* reason);

private:
    GLObjectBase* buildNode(const aiNode* node, int depth);
    Light* makeLight(const aiLight& source);
    void setTransform(GLObjectBase* obj, const aiMatrix4x4& m);
    static QVector3D eulerDegrees(const aiMatrix3x3& r);
    void fillMesh(GLObjectBase* obj, unsigned meshIndex);
    Material material(const aiMaterial& source) const;
    QString texturePath(const QString& stored) const;

    const aiScene* m_scene;
    QString m_folder;
    float m_scale;
    QHash<QString, const aiLight*> m_lights;
    QHash<QString, QString> m_names;
    QVector3D m_lightOffset;
};
