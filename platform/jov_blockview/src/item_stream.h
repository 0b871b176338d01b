#pragma once

#include <QDataStream>

// Every saved item starts with what it is and the layout it was written in; the layout of the
// data stream itself is pinned so that bytes stay readable across Qt versions.
namespace ItemStream {

inline void writeHeader(QDataStream& stream, quint32 magic, quint16 version)
{
    stream.setVersion(QDataStream::Qt_6_0);
    stream << magic << version;
}

inline bool readHeader(QDataStream& stream, quint32 magic, quint16 version)
{
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 readMagic = 0;
    quint16 readVersion = 0;
    stream >> readMagic >> readVersion;
    return stream.status() == QDataStream::Ok && readMagic == magic && readVersion == version;
}

// For items whose layout grew: any version from 1 to 'newest' is taken and reported.
inline bool readHeader(QDataStream& stream, quint32 magic, quint16 newest, quint16* version)
{
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 readMagic = 0;
    *version = 0;
    stream >> readMagic >> *version;
    return stream.status() == QDataStream::Ok && readMagic == magic && *version >= 1
        && *version <= newest;
}

} // namespace ItemStream
