#include "scene_builder.h"
#include "scenor_logging.h"

#include <scenor/globject_base.h>
#include <scenor/load_from_3ds_file.h>
#include <scenor/load_model_file.h>

#include <QFileInfo>
#include <QtMath>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

bool fail(QString* errorMessage, const QString& reason)
{
    if (errorMessage)
        *errorMessage = reason;
    return false;
}

bool isReadable(const QFileInfo& file, QString* errorMessage)
{
    if (!file.exists())
        return fail(errorMessage, QStringLiteral("the file does not exist"));
    if (!file.isFile() || !file.isReadable())
        return fail(errorMessage, QStringLiteral("the file cannot be read"));
    if (file.size() > SceneBuilder::maxFileSize)
        return fail(errorMessage, QStringLiteral("the file is larger than 256 MB"));
    return true;
}

bool is3DS(const QFileInfo& file) { return file.suffix().compare("3ds", Qt::CaseInsensitive) == 0; }

} // namespace

GLObjectBase* loadModelFile(const QString& path, double scale, QString* errorMessage)
{
    const QFileInfo file(path);
    if (!qIsFinite(scale)) {
        fail(errorMessage, QStringLiteral("the scale is not a number"));
        return nullptr;
    }
    if (!isReadable(file, errorMessage))
        return nullptr;
    if (is3DS(file)) {
        // 3DS files are checked chunk by chunk first: the importer trusts their counts.
        GLObjectBase* model = loadFrom3DSFile(path, scale);
        if (!model)
            fail(errorMessage, QStringLiteral("the file is no sound 3DS file"));
        return model;
    }
    Assimp::Importer importer;
    // Only what the renderer needs: polygons split into triangles. Joining identical vertices
    // and sorting them in space cost a third of the loading time and save only memory; the
    // scene builder checks the indices itself, which the importer's own validation would scan
    // again, and leaves out points and lines.
    const aiScene* scene
        = importer.ReadFile(file.absoluteFilePath().toStdString(), aiProcess_Triangulate);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const QString reason = QString::fromUtf8(importer.GetErrorString());
        qCDebug(lcScenor) << "[loadModelFile]" << path << reason;
        fail(errorMessage, reason.isEmpty() ? QStringLiteral("the file holds no model") : reason);
        return nullptr;
    }
    if (scene->mNumMeshes == 0) {
        fail(errorMessage, QStringLiteral("the file holds no triangles"));
        return nullptr;
    }
    if (!SceneBuilder::withinLimits(scene, errorMessage))
        return nullptr;
    return SceneBuilder(scene, file.absolutePath(), scale).build(SceneBuilder::YUp);
}

QStringList modelFilePatterns()
{
    std::string list;
    Assimp::Importer().GetExtensionList(list);
    return QString::fromStdString(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
