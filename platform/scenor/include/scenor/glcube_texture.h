#pragma once

#include <scenor/scenor_export.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class GLCubeTexturePrivate;
class QOpenGLFunctions_3_3_Core;

/// A cube-map texture made of six face images. The images are read on the CPU when the paths are
/// set, and sent to the GPU on the first bind in a GL context.
class SCENOR_EXPORT GLCubeTexture {
public:
    /// The faces, in the order setFaces() takes them.
    enum Face {
        PositiveX, ///< The face looking along +x.
        NegativeX, ///< The face looking along -x.
        PositiveY, ///< The face looking along +y.
        NegativeY, ///< The face looking along -y.
        PositiveZ, ///< The face looking along +z.
        NegativeZ, ///< The face looking along -z.
        FaceCount ///< The number of faces.
    };

    /// An empty texture.
    GLCubeTexture();
    /// Frees the GL texture in the context it was made in, when that still exists.
    ~GLCubeTexture();
    GLCubeTexture(const GLCubeTexture&) = delete;
    GLCubeTexture& operator=(const GLCubeTexture&) = delete;

    /// Looks in dir for one image per face, by base name (case does not matter) and any image
    /// format Qt reads: "posx"/"negx"/"posy"/"negy"/"posz"/"negz", or "px"/"nx"/..., or
    /// "right"/"left"/"top"/"bottom"/"front"/"back". Returns true when all six were read;
    /// otherwise the texture stays empty.
    bool loadPathesFromDirectory(const QString& dir);
    /// Sets the six faces in Face order; all must be square and of one size.
    bool setFaces(const QList<QImage>& faces);

    /// True when the texture has its six faces.
    bool isValid() const;
    /// The files the faces were read from, empty when they were set as images.
    QStringList pathes() const;
    /// The side of a face in pixels, 0 when empty.
    int faceSize() const;

    /// Binds the texture on the given unit, uploading it first if needed. False when empty.
    bool bind(QOpenGLFunctions_3_3_Core* gl, int unit);

    /// Largest face side accepted, so that a huge image cannot exhaust memory.
    static constexpr int maxFaceSize = 4096;

private:
    void release();

    std::unique_ptr<GLCubeTexturePrivate> d;
};
