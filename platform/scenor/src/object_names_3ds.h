#pragma once

#include <QByteArray>
#include <QStringList>

// The names of a 3DS file's mesh objects, read from its object chunks. The importer names the
// nodes of a file without keyframer section "3DSMesh_<n>", although every object chunk starts
// with its name. The data must have passed Chunk3DSValidator.
class ObjectNames3DS {
public:
    // The names of the objects holding a triangle mesh, in the order of the file.
    static QStringList meshObjects(const QByteArray& data);
    // True when the file has a keyframer section, which names the nodes itself.
    static bool hasKeyframer(const QByteArray& data);

private:
    template <typename Visit>
    static void forEachChunk(const QByteArray& data, qint64 begin, qint64 end, Visit visit);
};
