#pragma once

#include <scenor/scenor_export.h>

#include <QString>
#include <QStringList>

class GLObjectBase;

/// Loads a model file of any format the installed importer reads (3DS, OBJ, glTF 2.0, PLY, STL,
/// Collada, FBX, ...) into a new object tree, as loadFrom3DSFile() does for 3DS files; worlds
/// whose up axis is y are turned to stand on z. Positions are multiplied by scale. Files larger
/// than 256 MB and models of more than 32 Mi vertices or faces are refused. Returns null when
/// the file cannot be loaded, with the reason in errorMessage if given; the caller owns the
/// result.
SCENOR_EXPORT GLObjectBase* loadModelFile(
    const QString& path, double scale = 1.0, QString* errorMessage = nullptr);

/// The file name patterns ("*.obj", ...) of the formats loadModelFile() reads.
SCENOR_EXPORT QStringList modelFilePatterns();
