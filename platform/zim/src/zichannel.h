#pragma once

#include "zim/ziiodevice.h"

#include <atomic>

// Writes what a device reads, or each packet of a filter, into a target device. Its handler
// "forward" (data, size) is bound to the source's "threadedReadEvent".
class ZiChannel : public ZiObject {
public:
    ZiChannel(const ZiString& from, const ZiString& to, ZiIODevice* target);
    ~ZiChannel() override;

    const ZiString& from() const { return m_from; }
    const ZiString& to() const { return m_to; }
    long long forwardedBytes() const { return m_forwarded.load(); }

    void forward(unsigned char* data, int size);

private:
    const ZiString m_from;
    const ZiString m_to;
    ZiIODevice* const m_target;
    std::atomic<long long> m_forwarded { 0 };
};
