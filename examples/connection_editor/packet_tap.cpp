/*
 * Carries packets from the thread that raises the event to the one that calls take(), through a
 * bounded list under a mutex.
 */
#include "packet_tap.h"

#include <zim/zimetaclass.h>

#include <QDateTime>

PacketTap::PacketTap()
    : ZiObject("packet tap")
{
    ziDeclareClass("PacketTap", [](ZiMetaClass& c) {
        // The name "packet" must match the one watch() connects to.
        c.handler(
            "packet", "void", { { "uchar *", "data" }, { "int", "size" } }, &PacketTap::packet);
    });
}

// Disconnects while the mutex and the list that packet() uses still exist.
PacketTap::~PacketTap() { ziDisconnectAll(); }

bool PacketTap::watch(ZiObject* source)
{
    return source && ziConnectU(source, "threadedReadEvent", this, this, "packet");
}

void PacketTap::packet(uchar* data, int size)
{
    if (size < 0)
        return;
    Packet packet;
    packet.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    packet.size = size;
    // Copies the bytes, at most keptBytes of them, before the lock is taken, so take() waits less.
    packet.bytes = QByteArray(reinterpret_cast<const char*>(data), qMin(size, keptBytes));
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_packets.size() >= capacity) {
        m_packets.removeFirst();
        ++m_overflow;
    }
    m_packets.append(std::move(packet));
}

QList<PacketTap::Packet> PacketTap::take(qint64* overflow)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    *overflow = m_overflow;
    // Each count covers only the time since the previous call.
    m_overflow = 0;
    QList<Packet> packets;
    packets.swap(m_packets);
    return packets;
}
