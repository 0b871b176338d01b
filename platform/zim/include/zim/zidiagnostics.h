#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"
#include "zim/zithread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Watches the data of one device or filter: it counts what arrives through its handler
// "dataReceived" (data, size), bound to the watched object's "threadedReadEvent", and while
// it watches (between start() and stop()) with a disconnect timeout above 0 it raises
//   "disconnected" ()  once the object has been silent longer than the timeout (counted from
//                      the last data, or from start() before any), on the diagnostics' own
//                      thread;
//   "connected" ()     when data flows again after that, on the thread that brought it.
// The property "quality" follows: Unknown before any data, Good while data flows, Failure
// while silent.
class ZIM_EXPORT ZiDiagnostics : public ZiObject, private ZiThread {
public:
    // The values are part of the registry of enum names.
    enum Quality { Unknown = 1, Failure = 2, Bad = 3, Average = 4, Good = 5 };

    explicit ZiDiagnostics(const ZiString& name = ZiString());
    ~ZiDiagnostics() override;

    // Milliseconds; 0 or less turns the watching of silence off. Stores the property
    // "disconnectTimeout" and applies it.
    void setDisconnectTimeout(float msec);
    float disconnectTimeout() const { return m_timeoutMs.load(); }
    // Applies the "disconnectTimeout" property.
    void changeDisconnectTimeout();

    void start();
    void stop();
    bool isWatching() const { return isRunning() && !isStopRequested(); }

    Quality quality() const { return static_cast<Quality>(m_quality.load()); }
    bool isSilent() const { return m_silent.load(); }
    long long bytes() const { return m_bytes.load(); }
    long long chunks() const { return m_chunks.load(); }

    void dataReceived(unsigned char* data, int size);

private:
    void run() override;
    void stopRequested() override;
    void setQuality(Quality quality);
    void reportSilence(std::int64_t spanNs);

    std::atomic<float> m_timeoutMs { 0 };
    std::atomic<int> m_quality { Unknown };
    std::atomic<bool> m_silent { false };
    std::atomic<long long> m_bytes { 0 };
    std::atomic<long long> m_chunks { 0 };
    std::atomic<std::int64_t> m_lastDataNs { 0 };
    std::mutex m_mutex;
    std::mutex m_eventMutex;
    std::condition_variable m_wake;
};
