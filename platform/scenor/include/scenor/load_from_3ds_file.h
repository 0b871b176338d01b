#pragma once

#include <scenor/scenor_export.h>

#include <QString>

class GLObjectBase;

/// Loads a 3DS file into a new object tree: one object per node (its meshes as children when it
/// has more than one), with materials and lights. Positions are multiplied by scale. Texture
/// paths are taken relative to the file's folder. Returns null for a missing or unreadable file;
/// the caller owns the result.
SCENOR_EXPORT GLObjectBase* loadFrom3DSFile(const QString& path, double scale);
