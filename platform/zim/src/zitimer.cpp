/*
 * Calls a callback with a running tick number, from a thread of the timer's own. start() ends an
 * earlier run, stores the first delay and starts the thread; run() sleeps on a condition variable
 * until the next tick or a stop, and calls the callback with the mutex released, so that the
 * callback may itself call start() or setInterval(). Callback, data and implementation never
 * change; the interval, first delay and restart flag are shared under the mutex.
 */
#include "zim/zitimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>

class ZiTimerPrivate {
public:
    ZiTimerPrivate(ZiTimer::Callback callback, void* data, int implementation)
        : callback(callback)
        , data(data)
        , implementation(implementation)
    {
    }

    const ZiTimer::Callback callback;
    void* const data;
    const int implementation;
    mutable std::mutex mutex;
    std::condition_variable wake;
    int interval = 1000;
    int firstDelay = 0;
    // Set by start() from the callback: the ticking starts again from its first tick.
    bool restart = false;
};

ZiTimer::ZiTimer(Callback callback, void* data, int implementation)
    : d(std::make_unique<ZiTimerPrivate>(callback, data, implementation))
{
    ziDeclareClass("ZiTimer", nullptr);
    setProperty("interval", d->interval);
    setProperty("implementation", implementation);
}

ZiTimer::~ZiTimer()
{
    ziDisconnectAll();
    stop();
}

int ZiTimer::implementation() const { return d->implementation; }

void ZiTimer::setInterval(int msec)
{
    // At least 1 ms, as run() takes a remainder by the interval and zero would divide by zero.
    const int interval = std::max(1, msec);
    {
        std::lock_guard<std::mutex> guard(d->mutex);
        d->interval = interval;
    }
    setProperty("interval", interval);
}

int ZiTimer::interval() const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    return d->interval;
}

void ZiTimer::start(int msec)
{
    // From its own callback: the running thread takes the new delay when the callback returns.
    // Stopping and starting the thread from on it would only stop it.
    if (isCurrentThread()) {
        std::lock_guard<std::mutex> guard(d->mutex);
        d->firstDelay = std::max(0, msec);
        d->restart = true;
        return;
    }
    stop();
    {
        std::lock_guard<std::mutex> guard(d->mutex);
        d->firstDelay = std::max(0, msec);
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
    std::lock_guard<std::mutex> guard(d->mutex);
    d->wake.notify_all();
}

void ZiTimer::run()
{
    if (d->implementation == ThreadRT) {
        sched_param param {};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> guard(d->mutex);
    auto next = Clock::now() + std::chrono::milliseconds(d->firstDelay);
    for (int tick = 1;; ++tick) {
        if (d->wake.wait_until(guard, next, [this] { return isStopRequested(); }))
            return;
        // Read before the callback runs: an interval set inside the callback counts only from the
        // tick after the next.
        const auto interval = std::chrono::milliseconds(d->interval);
        guard.unlock();
        if (d->callback)
            d->callback(d->data, tick);
        guard.lock();
        if (d->restart) {
            d->restart = false;
            next = Clock::now() + std::chrono::milliseconds(d->firstDelay);
            // The loop's increment makes this 1 for the next tick.
            tick = 0;
            continue;
        }
        next += interval;
        const auto now = Clock::now();
        // Ticks missed during a slow callback are skipped and the rhythm kept: with a 10 ms
        // interval, next at 110 and now at 137, 27 % 10 is 7, so the next tick comes at 140.
        if (next < now)
            next = now + interval - (now - next) % interval;
    }
}
