#pragma once

#include "zim/ziiodevice.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

// Writes what a device reads, or each packet of a filter, into a target device. Its handler
// "forward" (data, size) is bound to the source's "threadedReadEvent", and "targetOpened" ()
// to the target's "connected".
//
// What the target refuses (not open yet, or reopening after it lost its peer) is kept, chunk
// by chunk as it came, up to bufferLimit() bytes, and written in order before anything newer
// once the target takes data again: when it raises "connected", or at the next forward().
// Beyond the limit the oldest chunks go; a chunk larger than the whole limit is not kept. What
// goes is counted in droppedBytes() and droppedChunks() and in the property "droppedBytes".
class ZiChannel : public ZiObject {
public:
    static constexpr int defaultBufferLimit = 1 << 20;

    ZiChannel(const ZiString& from, const ZiString& to, ZiIODevice* target);
    ~ZiChannel() override;

    const ZiString& from() const { return m_from; }
    const ZiString& to() const { return m_to; }
    long long forwardedBytes() const { return m_forwarded.load(); }
    long long pendingBytes() const;
    long long droppedBytes() const { return m_droppedBytes.load(); }
    long long droppedChunks() const { return m_droppedChunks.load(); }
    // Bytes; below 0 counts as 0 (nothing kept). Kept chunks beyond a lowered limit go.
    void setBufferLimit(int bytes);
    int bufferLimit() const;

    void forward(unsigned char* data, int size);
    void targetOpened();

private:
    // Both with m_mutex held.
    bool writePending();
    void keep(const unsigned char* data, int size);
    void dropOldest();

    const ZiString m_from;
    const ZiString m_to;
    ZiIODevice* const m_target;
    std::atomic<long long> m_forwarded { 0 };
    std::atomic<long long> m_droppedBytes { 0 };
    std::atomic<long long> m_droppedChunks { 0 };
    // Held while writing too, so that kept and new data reach the target in order.
    mutable std::mutex m_mutex;
    std::deque<std::vector<unsigned char>> m_pending;
    std::size_t m_pendingBytes = 0;
    std::size_t m_limit = defaultBufferLimit;
};
