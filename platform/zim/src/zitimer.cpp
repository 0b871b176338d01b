/*
 * Calls a callback from a thread of its own, first after a start delay and then at each interval.
 * start() ends an earlier run, stores the delay and launches the thread; run() sleeps until the
 * next due time or a stop request. m_mutex guards the delay, the interval and the restart flag,
 * and is released during the callback, which may therefore call start() or setInterval().
 */
#include "zim/zitimer.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sched.h>

ZiTimer::ZiTimer(Callback callback, void* data, int implementation)
    : m_callback(callback)
    , m_data(data)
    , m_implementation(implementation)
{
    ziDeclareClass("ZiTimer", nullptr);
    setProperty("interval", m_interval);
    setProperty("implementation", implementation);
}

ZiTimer::~ZiTimer()
{
    ziDisconnectAll();
    // Joins the thread while the mutex and the condition variable that run() uses still exist; the
    // base class destructor would wait too late.
    stop();
}

void ZiTimer::setInterval(int msec)
{
    const int interval = std::max(1, msec);
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_interval = interval;
    }
    setProperty("interval", interval);
}

int ZiTimer::interval() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_interval;
}

void ZiTimer::start(int msec)
{
    // From its own callback: the running thread takes the new delay when the callback returns.
    // Stopping and starting the thread from on it would only stop it.
    if (isCurrentThread()) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_firstDelay = std::max(0, msec);
        m_restart = true;
        return;
    }
    stop();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_firstDelay = std::max(0, msec);
    }
    ZiThread::start(-1);
}

void ZiTimer::stop()
{
    ZiThread::stop();
    wait();
}

void ZiTimer::stopRequested()
{
    // Taking the lock orders the wake-up after the check in run(), so it cannot be missed.
    std::lock_guard<std::mutex> guard(m_mutex);
    m_wake.notify_all();
}

void ZiTimer::run()
{
    if (m_implementation == ThreadRT) {
        sched_param param {};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> guard(m_mutex);
    auto next = Clock::now() + std::chrono::milliseconds(m_firstDelay);
    for (int tick = 1;; ++tick) {
        if (m_wake.wait_until(guard, next, [this] { return isStopRequested(); }))
            return;
        // Taken before the callback: a setInterval() from within it leaves the next tick where it
        // was and counts from the one after.
        const auto interval = std::chrono::milliseconds(m_interval);
        guard.unlock();
        if (m_callback)
            m_callback(m_data, tick);
        guard.lock();
        if (m_restart) {
            m_restart = false;
            next = Clock::now() + std::chrono::milliseconds(m_firstDelay);
            tick = 0;
            continue;
        }
        next += interval;
        const auto now = Clock::now();
        // Ticks missed by a slow callback are skipped and the rhythm kept: with interval 100, next
        // 250 and now 480 this gives 480 + 100 - 30 = 550.
        if (next < now)
            next = now + interval - (now - next) % interval;
    }
}
