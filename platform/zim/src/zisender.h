#pragma once

#include "zim/zibytearray.h"
#include "zim/ziiodevice.h"
#include "zim/zithread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Writes its fixed data into a target device at a frequency, on a thread of its own, while it
// runs. Ticks a slow device makes it miss are dropped, not made up in a burst. Nothing is sent
// while the data is empty or the frequency is not above 0; frequencies above 100 kHz send at
// 100 kHz.
class ZiSender : public ZiObject, private ZiThread {
public:
    static constexpr float maxFrequency = 100000.0f;

    ZiSender(const ZiString& name, const ZiString& target, ZiIODevice* device, float frequency);
    ~ZiSender() override;

    const ZiString& target() const { return m_target; }
    ZiIODevice* device() const { return m_device; }
    void setTarget(const ZiString& target, ZiIODevice* device);
    float frequency() const { return m_frequency.load(); }
    void setFrequency(float hz);
    ZiByteArray data() const;
    void setData(const ZiByteArray& data);
    long long sentCount() const { return m_sent.load(); }

    void start();
    void stop();
    bool isActive() const { return isRunning() && !isStopRequested(); }

private:
    void run() override;
    void stopRequested() override;

    ZiString m_target;
    ZiIODevice* m_device;
    std::atomic<float> m_frequency { 0 };
    std::atomic<long long> m_sent { 0 };
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    ZiByteArray m_data;
};
