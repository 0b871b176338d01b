/*
 * Walks the nested chunks of a 3DS file held in memory to collect the names of its mesh objects or
 * to find a keyframer section. Both searches go through forEachChunk(), which gives a visitor the
 * bounds of each chunk's content, so every level of nesting is a visitor inside another.
 */
#include "object_names_3ds.h"

namespace {

constexpr qint64 headerSize = 6;
constexpr quint16 mainChunk = 0x4D4D;
constexpr quint16 editorChunk = 0x3D3D;
constexpr quint16 objectChunk = 0x4000;
constexpr quint16 triMeshChunk = 0x4100;
constexpr quint16 keyframerChunk = 0xB000;

quint16 u16(const QByteArray& data, qint64 at)
{
    // Low byte first: the bytes 00 41 give 0x4100. The casts keep bytes above 0x7F from turning
    // negative.
    return quint16(uchar(data[at]) | uchar(data[at + 1]) << 8);
}

quint32 u32(const QByteArray& data, qint64 at)
{
    return quint32(u16(data, at)) | quint32(u16(data, at + 2)) << 16;
}

} // namespace

template <typename Visit>
void ObjectNames3DS::forEachChunk(const QByteArray& data, qint64 begin, qint64 end, Visit visit)
{
    qint64 at = begin;
    while (end - at >= headerSize) {
        const quint16 id = u16(data, at);
        const qint64 length = u32(data, at + 2);
        // The length includes the header. A length of 0 would leave the loop on the same chunk
        // forever, and one past the end would lead visitors out of their parent.
        if (length < headerSize || length > end - at)
            return;
        visit(id, at + headerSize, at + length);
        at += length;
    }
}

QStringList ObjectNames3DS::meshObjects(const QByteArray& data)
{
    QStringList names;
    forEachChunk(data, 0, data.size(), [&](quint16 id, qint64 begin, qint64 end) {
        if (id != mainChunk)
            return;
        forEachChunk(data, begin, end, [&](quint16 id, qint64 begin, qint64 end) {
            if (id != editorChunk)
                return;
            forEachChunk(data, begin, end, [&](quint16 id, qint64 begin, qint64 end) {
                if (id != objectChunk)
                    return;
                const qint64 nameEnd = data.indexOf('\0', begin);
                if (nameEnd < 0 || nameEnd >= end)
                    return;
                bool mesh = false;
                // The object's own chunks start right behind the zero that ends its name.
                forEachChunk(data, nameEnd + 1, end,
                    [&](quint16 id, qint64, qint64) { mesh = mesh || id == triMeshChunk; });
                if (mesh)
                    names << QString::fromLatin1(data.constData() + begin, int(nameEnd - begin));
            });
        });
    });
    return names;
}

bool ObjectNames3DS::hasKeyframer(const QByteArray& data)
{
    bool found = false;
    forEachChunk(data, 0, data.size(), [&](quint16 id, qint64 begin, qint64 end) {
        if (id != mainChunk)
            return;
        forEachChunk(data, begin, end,
            [&](quint16 id, qint64, qint64) { found = found || id == keyframerChunk; });
    });
    return found;
}
