/*
 * Paces a thread that sends one stored block of bytes over and over. The setters and run() share
 * the data and the device under m_mutex, while the frequency is atomic. run() copies what it
 * needs, writes with the mutex released, then plans the next tick on a fixed time grid. A new
 * frequency or a stop request ends its waits early through m_wake.
 */
#include "zisender.h"

#include <algorithm>
#include <chrono>
#include <cmath>

ZiSender::ZiSender(const ZiString& name, const ZiString& target, ZiIODevice* device, float hz)
    : ZiObject(name, false)
    , m_target(target)
    , m_device(device)
{
    ziDeclareClass("ZiSender", nullptr);
    setProperty("target", target);
    setFrequency(hz);
    setProperty("data", ZiString());
}

ZiSender::~ZiSender()
{
    ziDisconnectAll();
    stop();
}

void ZiSender::setTarget(const ZiString& target, ZiIODevice* device)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_target = target;
        m_device = device;
    }
    setProperty("target", target);
}

void ZiSender::setFrequency(float hz)
{
    m_frequency.store(hz);
    setProperty("frequency", static_cast<double>(hz));
    // With the mutex held, the notification cannot fall between the loop's check and its wait.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_wake.notify_all();
}

ZiByteArray ZiSender::data() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_data;
}

void ZiSender::setData(const ZiByteArray& data)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_data = data;
    }
    setProperty("data", data.toEscapedString());
}

void ZiSender::start()
{
    if (!isRunning())
        ZiThread::start(-1);
}

void ZiSender::stop()
{
    ZiThread::stop();
    wait();
}

void ZiSender::stopRequested()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_wake.notify_all();
}

void ZiSender::run()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> guard(m_mutex);
    auto next = Clock::now();
    while (!isStopRequested()) {
        const float hz = m_frequency.load();
        if (!(hz > 0) || m_data.isEmpty()) {
            // setData() does not notify, so it is this timeout that gets new data noticed, within
            // about 100 ms.
            m_wake.wait_for(guard, std::chrono::milliseconds(100));
            next = Clock::now();
            continue;
        }
        const auto period = std::chrono::nanoseconds(
            static_cast<long long>(1e9 / std::min(static_cast<double>(hz), 100000.0)));
        if (Clock::now() < next) {
            m_wake.wait_until(guard, next);
            continue;
        }
        // The copies let the write run unlocked, so a slow device does not hold up the setters.
        const ZiByteArray data = m_data;
        ZiIODevice* device = m_device;
        guard.unlock();
        if (device && device->write(data) > 0)
            m_sent.fetch_add(1);
        guard.lock();
        next += period;
        const auto now = Clock::now();
        // Skips missed ticks but stays on the grid: with a period of 10 ms, next at 100 and now at
        // 137, the remainder is 7 and next becomes 140.
        if (next < now)
            next = now + period - (now - next) % period;
    }
}
