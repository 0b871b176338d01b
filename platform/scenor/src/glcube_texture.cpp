/*
 * Keeps six square images on the CPU and turns them into an OpenGL cube map only when it is bound.
 * Loading a directory or setting faces just replaces the images and marks them dirty. The first
 * bind creates the texture in the current context, later binds upload again only if the faces
 * changed, and a bind in another context rebuilds it. The images stay in memory after an upload
 * because such a rebuild needs them.
 */
#include "gl_context_guard.h"
#include "texture_cache.h"

#include <scenor/glcube_texture.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QPointer>

namespace {

// Each row must keep the order +X, -X, +Y, -Y, +Z, -Z, since bind adds the index to
// GL_TEXTURE_CUBE_MAP_POSITIVE_X. For example "top" has index 2 and becomes the +Y face.
const char* const faceNames[][GLCubeTexture::FaceCount] = {
    { "posx", "negx", "posy", "negy", "posz", "negz" },
    { "px", "nx", "py", "ny", "pz", "nz" },
    { "right", "left", "top", "bottom", "front", "back" },
};

QImage readFace(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // The header's size is checked before decoding, so a huge image is never allocated.
    if (!size.isValid() || size.width() > GLCubeTexture::maxFaceSize
        || size.height() > GLCubeTexture::maxFaceSize)
        return QImage();
    return reader.read();
}

} // namespace

// The faces on the CPU and the texture made from them in the context of the first bind.
class GLCubeTexturePrivate {
public:
    QList<QImage> faces;
    QStringList pathes;
    unsigned texture = 0;
    bool dirty = false;
    QPointer<QOpenGLContext> context;
    QOpenGLFunctions_3_3_Core* gl = nullptr;
};

GLCubeTexture::GLCubeTexture()
    : d(new GLCubeTexturePrivate)
{
}

GLCubeTexture::~GLCubeTexture() { release(); }

// Tries one naming scheme after another and takes the first whose six files are found and accepted
// by setFaces. If none fits, the faces already held stay as they were.
bool GLCubeTexture::loadPathesFromDirectory(const QString& dir)
{
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const auto& names : faceNames) {
        QStringList pathes;
        for (const char* face : names) {
            for (const QFileInfo& file : files) {
                if (file.completeBaseName().compare(QLatin1String(face), Qt::CaseInsensitive) == 0
                    && !QImageReader::imageFormat(file.filePath()).isEmpty()) {
                    pathes << file.filePath();
                    // At most one file is taken per face, so six paths mean that every face was
                    // found.
                    break;
                }
            }
        }
        if (pathes.size() != FaceCount)
            continue;
        QList<QImage> faces;
        for (const QString& path : pathes)
            faces << readFace(path);
        if (setFaces(faces)) {
            // This has to follow setFaces, which clears the stored paths.
            d->pathes = pathes;
            return true;
        }
    }
    return false;
}

// All checks come before the first change, so a rejected list leaves the old faces in place. A
// null image from readFace is rejected here too.
bool GLCubeTexture::setFaces(const QList<QImage>& faces)
{
    if (faces.size() != FaceCount)
        return false;
    const QSize size = faces.first().size();
    for (const QImage& face : faces)
        if (face.isNull() || face.size() != size || size.width() != size.height())
            return false;
    d->faces.clear();
    for (const QImage& face : faces)
        d->faces << face.convertToFormat(QImage::Format_RGBA8888);
    d->pathes.clear();
    d->dirty = true;
    return true;
}

QStringList GLCubeTexture::pathes() const { return d->pathes; }

bool GLCubeTexture::isValid() const { return d->faces.size() == FaceCount; }

int GLCubeTexture::faceSize() const { return isValid() ? d->faces.first().width() : 0; }

bool GLCubeTexture::bind(QOpenGLFunctions_3_3_Core* gl, int unit)
{
    if (!isValid())
        return false;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (d->texture && d->context != current)
        release();
    gl->glActiveTexture(GL_TEXTURE0 + unit);
    if (!d->texture) {
        // Context and functions are remembered because release can run later, when another context
        // is current.
        d->context = current;
        d->gl = gl;
        gl->glGenTextures(1, &d->texture);
        d->dirty = true;
    }
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, d->texture);
    if (d->dirty) {
        for (int face = 0; face < FaceCount; ++face)
            TextureCache::uploadWithMipmaps(
                gl, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, d->faces[face]);
        TextureCache::setImageSampling(gl, GL_TEXTURE_CUBE_MAP, GL_CLAMP_TO_EDGE);
        d->dirty = false;
    }
    return true;
}

// If the context cannot be made current, the id is only forgotten, and the next bind generates a
// new one.
void GLCubeTexture::release()
{
    if (!d->texture)
        return;
    GLContextGuard guard(d->context);
    if (guard.isCurrent())
        d->gl->glDeleteTextures(1, &d->texture);
    d->texture = 0;
}
