#pragma once

#include <QByteArray>

// Checks a 3DS file's chunk structure before the importer reads it: every chunk inside its
// parent, and every count of a keyframer track within the bytes its chunk holds. The importer
// reserves memory for a track's count before reading its keys, so a corrupted count would make
// it allocate without bound.
class Chunk3DSValidator {
public:
    static bool isSound(const QByteArray& data);

    // Deeper nesting than any real file has is refused.
    static constexpr int maxDepth = 32;

private:
    explicit Chunk3DSValidator(const QByteArray& data)
        : m_data(data)
    {
    }

    bool checkChildren(qint64 begin, qint64 end, int depth) const;
    bool checkChunk(quint16 id, qint64 begin, qint64 end, int depth) const;
    bool checkTrack(quint16 id, qint64 begin, qint64 end) const;
    quint16 u16(qint64 at) const;
    quint32 u32(qint64 at) const;

    const QByteArray& m_data;
};
