#include "chunk_validator_3ds.h"
#include "object_names_3ds.h"
#include "scene_builder.h"

#include <scenor/load_from_3ds_file.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtMath>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

// A 3DS file starts with its main chunk: id 0x4D4D, then the chunk's length.
constexpr int mainChunkHeaderSize = 6;

QByteArray read3DS(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > SceneBuilder::maxFileSize
        || file.size() < mainChunkHeaderSize)
        return QByteArray();
    QByteArray data = file.readAll();
    if (data.size() < mainChunkHeaderSize || uchar(data[0]) != 0x4D || uchar(data[1]) != 0x4D
        || !Chunk3DSValidator::isSound(data))
        return QByteArray();
    return data;
}

// Without keyframer section the importer numbers the nodes, one per mesh object in the file's
// order; the object chunks hold the names.
QHash<QString, QString> numberedNodeNames(const aiScene* scene, const QByteArray& data)
{
    QHash<QString, QString> names;
    if (ObjectNames3DS::hasKeyframer(data) || !scene->mRootNode)
        return names;
    const QStringList objects = ObjectNames3DS::meshObjects(data);
    if (objects.size() != int(scene->mRootNode->mNumChildren))
        return names;
    for (int i = 0; i < objects.size(); ++i)
        names.insert(QStringLiteral("3DSMesh_%1").arg(i), objects[i]);
    return names;
}

} // namespace

GLObjectBase* loadFrom3DSFile(const QString& path, double scale)
{
    const QByteArray data = read3DS(path);
    if (data.isEmpty() || !qIsFinite(scale))
        return nullptr;
    Assimp::Importer importer;
    // Only what the renderer needs: shared vertices would save memory, not time.
    const aiScene* scene = importer.ReadFileFromMemory(data.constData(), size_t(data.size()),
        aiProcess_Triangulate | aiProcess_ValidateDataStructure, "3ds");
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)
        || !SceneBuilder::withinLimits(scene, nullptr))
        return nullptr;
    SceneBuilder builder(scene, QFileInfo(path).absolutePath(), scale);
    builder.renameNodes(numberedNodeNames(scene, data));
    return builder.build(SceneBuilder::ZUp);
}
