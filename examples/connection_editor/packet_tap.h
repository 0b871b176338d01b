#pragma once

#include <zim/ziobject.h>

#include <QByteArray>
#include <QList>

#include <mutex>

// Takes what a device reads or a filter cuts out ("threadedReadEvent") on the connection's
// threads and keeps the latest packets for the monitor pane to take on the GUI thread. Memory
// stays bounded however fast the data comes: at most 'capacity' packets, each kept to its
// first 'keptBytes' bytes.
class PacketTap : public ZiObject {
public:
    struct Packet {
        qint64 msecsSinceEpoch = 0;
        int size = 0; // the whole packet's size; 'bytes' may hold only its start
        QByteArray bytes;
    };

    static constexpr int capacity = 1000;
    static constexpr int keptBytes = 256;

    PacketTap();
    ~PacketTap() override;

    // Binds to the object's "threadedReadEvent"; false when it raises none.
    bool watch(ZiObject* source);
    // The packets since the last call, oldest first, and how many older ones did not fit.
    QList<Packet> take(qint64* overflow);

    // The handler of "threadedReadEvent".
    void packet(uchar* data, int size);

private:
    std::mutex m_mutex;
    QList<Packet> m_packets;
    qint64 m_overflow = 0;
};
