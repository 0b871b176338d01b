#include "chunk_validator_3ds.h"

namespace {

constexpr qint64 headerSize = 6;

bool isContainer(quint16 id)
{
    switch (id) {
    case 0x4D4D: // main
    case 0x3D3D: // editor
    case 0xB000: // keyframer
        return true;
    default:
        // Keyframer nodes: ambient, object, camera, target, light, light target, spot.
        return id >= 0xB001 && id <= 0xB007;
    }
}

bool isTrack(quint16 id) { return id >= 0xB020 && id <= 0xB029; }

// Bytes a key's value takes at least, after its frame number and flags.
qint64 keyValueSize(quint16 id)
{
    switch (id) {
    case 0xB020: // position
    case 0xB022: // scale
    case 0xB025: // colour
        return 12;
    case 0xB021: // rotation: angle and axis
        return 16;
    case 0xB026: // morph: an object name, at least its terminating zero
        return 1;
    case 0xB029: // hide
        return 0;
    default: // field of view, roll, hotspot, falloff
        return 4;
    }
}

} // namespace

bool Chunk3DSValidator::isSound(const QByteArray& data)
{
    const Chunk3DSValidator validator(data);
    return data.size() >= headerSize && validator.checkChildren(0, data.size(), 0);
}

quint16 Chunk3DSValidator::u16(qint64 at) const
{
    return quint16(uchar(m_data[at]) | uchar(m_data[at + 1]) << 8);
}

quint32 Chunk3DSValidator::u32(qint64 at) const
{
    return quint32(u16(at)) | quint32(u16(at + 2)) << 16;
}

bool Chunk3DSValidator::checkChildren(qint64 begin, qint64 end, int depth) const
{
    if (depth > maxDepth)
        return false;
    qint64 at = begin;
    // Trailing bytes shorter than a header are padding some writers leave.
    while (end - at >= headerSize) {
        const quint16 id = u16(at);
        const qint64 length = u32(at + 2);
        if (length < headerSize || length > end - at)
            return false;
        if (!checkChunk(id, at + headerSize, at + length, depth))
            return false;
        at += length;
    }
    return true;
}

bool Chunk3DSValidator::checkChunk(quint16 id, qint64 begin, qint64 end, int depth) const
{
    if (isContainer(id))
        return checkChildren(begin, end, depth + 1);
    if (isTrack(id))
        return checkTrack(id, begin, end);
    return true;
}

bool Chunk3DSValidator::checkTrack(quint16 id, qint64 begin, qint64 end) const
{
    // Flags (2 bytes), 8 unused bytes, then the number of keys.
    constexpr qint64 trackHeader = 14;
    if (end - begin < trackHeader)
        return false;
    const qint64 keys = u32(begin + 10);
    const qint64 keySize = 4 + 2 + keyValueSize(id);
    return keys <= (end - begin - trackHeader) / qMax<qint64>(1, keySize);
}
