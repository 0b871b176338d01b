/*
 * Turns an imported assimp scene into a tree of objects with meshes, materials and lights. build()
 * starts at the root, and buildNode() makes an object for a node, places it, fills in its meshes
 * and goes on to the children. The load scale is multiplied into vertices, positions and light
 * ranges, while object scales stay as imported. makeLight() leaves the light's own position in
 * m_lightOffset, which the setTransform() call that follows uses and clears. The scene is only
 * borrowed, so its importer must live until build() returns.
 */
#include "scene_builder.h"

#include <scenor/globject_base.h>
#include <scenor/glvbo.h>
#include <scenor/light.h>

#include <QDir>
#include <QFileInfo>
#include <QtMath>

#include <assimp/material.h>
#include <assimp/scene.h>

SceneBuilder::SceneBuilder(const aiScene* scene, const QString& folder, double scale)
    : m_scene(scene)
    , m_folder(folder)
    , m_scale(float(scale))
{
    // The importer's structure is trusted no further than its counts: a missing entry is
    // skipped, as its own validation would refuse it.
    for (unsigned i = 0; i < scene->mNumLights; ++i)
        if (scene->mLights && scene->mLights[i])
            m_lights.insert(QString::fromUtf8(scene->mLights[i]->mName.C_Str()), scene->mLights[i]);
}

bool SceneBuilder::withinLimits(const aiScene* scene, QString* reason)
{
    // The counts are 32 bits wide, so sums of 64 bits cannot wrap round and slip under the limits.
    quint64 vertices = 0, faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        if (!scene->mMeshes || !scene->mMeshes[i])
            continue;
        vertices += scene->mMeshes[i]->mNumVertices;
        faces += scene->mMeshes[i]->mNumFaces;
    }
    if (vertices <= maxVertices && faces <= maxFaces)
        return true;
    if (reason)
        *reason = QStringLiteral("the model holds %1 vertices and %2 faces, more than %3 of each")
                      .arg(vertices)
                      .arg(faces)
                      .arg(maxVertices);
    return false;
}

GLObjectBase* SceneBuilder::build(UpAxis up)
{
    if (!m_scene->mRootNode)
        return nullptr;
    GLObjectBase* root = buildNode(m_scene->mRootNode, 0);
    if (up == ZUp) {
        // The importer turns a z-up file's world to y-up in the root's transform; scenes here
        // are z-up, as such files are.
        root->setPosition(QVector3D());
        root->setRotation(QVector3D());
        root->setScale(QVector3D(1, 1, 1));
        root->buildTransform();
        return root;
    }
    // A y-up world stands up here in a parent turned about x.
    auto* upright = new GLObjectBase;
    upright->setName(root->name());
    // A quarter turn about x takes the file's up direction (0, 1, 0) to (0, 0, 1).
    upright->setRotation(QVector3D(90, 0, 0));
    upright->buildTransform();
    upright->addChild(root);
    return upright;
}

GLObjectBase* SceneBuilder::buildNode(const aiNode* node, int depth)
{
    QString name = QString::fromUtf8(node->mName.C_Str());
    // A node without a new name keeps the importer's. The result is also the key for the light
    // lookup, as assimp ties a light to its node by a shared name.
    name = m_names.value(name, name);
    const aiLight* light = m_lights.value(name);
    GLObjectBase* obj = light ? makeLight(*light) : new GLObjectBase;
    obj->setName(name);
    setTransform(obj, node->mTransformation);
    // A single mesh goes into the node's own object. With more, each gets a child object, because
    // an object is filled with one mesh and one material: "Wall" gets "Wall_0" and "Wall_1".
    if (node->mMeshes && node->mNumMeshes == 1) {
        fillMesh(obj, node->mMeshes[0]);
    } else if (node->mMeshes) {
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            auto* part = new GLObjectBase(obj);
            part->setName(name + QStringLiteral("_%1").arg(i));
            part->buildTransform();
            fillMesh(part, node->mMeshes[i]);
        }
    }
    // The root has depth 0. Children below maxDepth are dropped, which bounds the recursion and so
    // the stack it uses.
    if (depth < maxDepth) {
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            if (node->mChildren && node->mChildren[i])
                obj->addChild(buildNode(node->mChildren[i], depth + 1));
    }
    return obj;
}

Light* SceneBuilder::makeLight(const aiLight& source)
{
    auto* light = new Light;
    const aiColor3D c = source.mColorDiffuse;
    const float strongest = qMax(c.r, qMax(c.g, c.b));
    // Colours above 1 mean a stronger light: the colour keeps its hue, the rest is intensity.
    const float norm = strongest > 1 ? strongest : 1;
    // A light of (2, 1, 0) has norm 2 and becomes the colour (1, 0.5, 0) at intensity 2, whose
    // product is the original again.
    light->setColor(QColor::fromRgbF(c.r / norm, c.g / norm, c.b / norm));
    light->setIntensity(norm);
    const float quadratic = source.mAttenuationQuadratic;
    // The range is the distance at which the quadratic term reaches 1: a factor of 0.0001 gives
    // 100 file units, then scaled. Without such a term the light reaches 1e6, whatever the scale.
    light->setRange(quadratic > 0 ? 1.0 / std::sqrt(double(quadratic)) * m_scale : 1e6);
    m_lightOffset = QVector3D(source.mPosition.x, source.mPosition.y, source.mPosition.z);
    return light;
}

void SceneBuilder::setTransform(GLObjectBase* obj, const aiMatrix4x4& m)
{
    aiVector3D scaling, position;
    aiQuaternion rotation;
    m.Decompose(scaling, rotation, position);
    // The importer gives a 3DS light both the keyframer's node position and the light chunk's
    // position, which files write equal; the light chunk counts only when the file has no
    // keyframer position.
    QVector3D offset;
    // The position counts as absent when it is shorter than 1e-6 file units.
    if (obj->isLight() && aiVector3D(position).SquareLength() < 1e-12f)
        offset = m_lightOffset;
    // Cleared for every object, so that one light's offset cannot reach another node.
    m_lightOffset = QVector3D();
    const aiMatrix3x3 r = rotation.GetMatrix();
    // Only the position takes the load scale. The vertices carry it already, so putting it into
    // the object's scale as well would apply it twice.
    obj->setPosition(QVector3D(position.x, position.y, position.z) * m_scale);
    obj->setRotation(eulerDegrees(r));
    obj->setScale(QVector3D(scaling.x, scaling.y, scaling.z));
    obj->buildTransform();
    if (!offset.isNull()) {
        // The offset is given in the node's own space, so it passes through the transform built
        // just above before it replaces the position.
        obj->setPosition(obj->transform().map(offset * m_scale));
        obj->buildTransform();
    }
}

// Angles for the x, then y, then z rotation order the objects use.
QVector3D SceneBuilder::eulerDegrees(const aiMatrix3x3& r)
{
    // For this order the matrix holds minus the sine of y in c1. Rounding can push it slightly
    // past 1, where asin() would return NaN, hence the bounds.
    const double sy = qBound(-1.0, double(-r.c1), 1.0);
    const double y = std::asin(sy);
    double x, z;
    // Beyond about 89.2 degrees of y the cosine of y nearly vanishes and x and z turn about the
    // same axis. Then z is set to 0 and x takes the whole turn.
    if (std::abs(sy) < 0.9999) {
        x = std::atan2(double(r.c2), double(r.c3));
        z = std::atan2(double(r.b1), double(r.a1));
    } else {
        x = std::atan2(double(-r.b3), double(r.b2));
        z = 0;
    }
    return QVector3D(
        float(qRadiansToDegrees(x)), float(qRadiansToDegrees(y)), float(qRadiansToDegrees(z)));
}

void SceneBuilder::fillMesh(GLObjectBase* obj, unsigned meshIndex)
{
    if (meshIndex >= m_scene->mNumMeshes || !m_scene->mMeshes)
        return;
    const aiMesh* mesh = m_scene->mMeshes[meshIndex];
    if (!mesh || !mesh->mVertices || !mesh->mFaces)
        return;
    GLVBO& b = *obj->vbo();
    b.primitive = GLVBO::Triangles;
    const unsigned count = mesh->mNumVertices;
    b.vertices.reserve(int(count));
    // Normals and texture coordinates are present for all vertices of a mesh or for none, so each
    // list ends up empty or as long as the vertices.
    if (mesh->mNormals)
        b.normals.reserve(int(count));
    if (mesh->mTextureCoords[0])
        b.texCoords.reserve(int(count));
    for (unsigned i = 0; i < count; ++i) {
        const aiVector3D& v = mesh->mVertices[i];
        b.vertices << QVector3D(v.x, v.y, v.z) * m_scale;
        if (mesh->mNormals) {
            const aiVector3D& n = mesh->mNormals[i];
            b.normals << QVector3D(n.x, n.y, n.z).normalized();
        }
        if (mesh->mTextureCoords[0]) {
            const aiVector3D& t = mesh->mTextureCoords[0][i];
            b.texCoords << QVector2D(t.x, t.y);
        }
    }
    // An upper bound, as the loop may skip faces.
    b.indices.reserve(int(mesh->mNumFaces) * 3);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        // Points and lines are left out; so is a face pointing past the vertices.
        if (face.mNumIndices != 3 || !face.mIndices || face.mIndices[0] >= count
            || face.mIndices[1] >= count || face.mIndices[2] >= count)
            continue;
        b.indices << face.mIndices[0] << face.mIndices[1] << face.mIndices[2];
    }
    b.rebuffer(!mesh->mNormals);
    if (mesh->mMaterialIndex < m_scene->mNumMaterials && m_scene->mMaterials
        && m_scene->mMaterials[mesh->mMaterialIndex])
        obj->setMaterial(material(*m_scene->mMaterials[mesh->mMaterialIndex]));
    obj->checkPass();
}

Material SceneBuilder::material(const aiMaterial& source) const
{
    // A property the source lacks keeps the default that Material starts with.
    Material m;
    aiColor4D c;
    auto toColor = [](const aiColor4D& c) {
        return QColor::fromRgbF(
            qBound(0.f, c.r, 1.f), qBound(0.f, c.g, 1.f), qBound(0.f, c.b, 1.f));
    };
    if (source.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
        m.diffuse = toColor(c);
    if (source.Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS)
        m.ambient = toColor(c);
    if (source.Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS)
        m.specular = toColor(c);
    if (source.Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) {
        m.emission = toColor(c);
        // Black emission gets the factor 0, any other colour 1.
        m.emissionFactor = m.emission == Qt::black ? 0 : 1;
    }
    float value = 0;
    // A shininess of 0 is ignored and the default stays; 0.5 is raised to 1 and 5000 lowered to
    // 1024.
    if (source.Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS && value > 0)
        m.shininess = qBound(1.0f, value, 1024.0f);
    if (source.Get(AI_MATKEY_SHININESS_STRENGTH, value) == AI_SUCCESS)
        m.specularFactor = qBound(0.0f, value, 100.0f);
    if (source.Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS)
        m.opacity = qBound(0.0f, value, 1.0f);
    aiString texture;
    if (source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
        m.diffuseTexture = texturePath(QString::fromUtf8(texture.C_Str()));
    return m;
}

// 3DS files name textures as DOS did: the case may differ and folders may be missing.
QString SceneBuilder::texturePath(const QString& stored) const
{
    QString relative = QDir::fromNativeSeparators(stored.trimmed());
    // Names such as "*0" stand for textures embedded in the model, which have no path on disk.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('*')))
        return QString();
    const QDir folder(m_folder);
    const QString direct = folder.filePath(relative);
    if (QFileInfo(direct).isFile())
        return QFileInfo(direct).absoluteFilePath();
    // Falls back to the bare file name in the model's own folder, without looking into subfolders:
    // "maps/WOOD.TGA" finds "wood.tga" beside the model.
    const QString fileName = QFileInfo(relative).fileName();
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files))
        if (file.fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return file.absoluteFilePath();
    // With no match the material simply goes without a diffuse texture.
    return QString();
}
