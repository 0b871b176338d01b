/*
 * A receiver for tests that copies each chunk of bytes it is handed into a list. Bind it with
 * listenTo() before data is written; collect() then appends under a mutex, and the readers return
 * copies or a count under the same mutex, so a test may poll while another thread delivers.
 */
#pragma once

#include "zim/ziobject.h"

#include <mutex>
#include <string>
#include <vector>

// Keeps every chunk raised by the "threadedReadEvent" of the objects it is bound to.
class PacketCollector : public ZiObject {
public:
    PacketCollector()
    {
        ziDeclareClass("PacketCollector", [](ZiMetaClass& c) {
            c.handler("collect", "void", { { "uchar *", "data" }, { "int", "size" } },
                &PacketCollector::collect);
        });
    }
    ~PacketCollector() override { ziDisconnectAll(); }

    bool listenTo(ZiObject* source)
    {
        return ZiObject::ziConnectU(source, "threadedReadEvent", this, this, "collect");
    }
    void collect(unsigned char* data, int size)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Copies by explicit size, so zero bytes are kept and the data need not outlive the call.
        m_packets.emplace_back(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    std::vector<std::string> packets() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets;
    }
    std::string joined() const
    {
        std::string all;
        // Reads through packets(), which locks; taking the non-recursive mutex here as well would
        // deadlock.
        for (const std::string& p : packets())
            all += p;
        return all;
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets.size();
    }

private:
    // Mutable because the const readers lock it too.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_packets;
};
