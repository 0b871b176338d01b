#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"
#include "zim/zithread.h"

#include <memory>

class ZiTimerPrivate;

/// A periodic timer: after start(msec) it calls back first after 'msec' milliseconds and then
/// once per interval, on a thread of its own, with its callback data and the number of the
/// tick (1, 2, ...). Ticks that a slow callback misses are dropped, not made up in a burst.
///
/// Thread ticks on a normal thread; ThreadRT asks for real-time scheduling and falls back to a
/// normal thread without the privilege for it; Pool ticks like Thread.
class ZIM_EXPORT ZiTimer : public ZiObject, private ZiThread {
public:
    /// The values are part of the registry of enum names.
    enum TimerImplementation { Thread = 1, ThreadRT = 2, Pool = 4 };
    /// Called on the timer's thread with the callback data and the number of the tick.
    using Callback = void (*)(void* data, int tick);

    /// A stopped timer that calls 'callback' with 'data', ticking as 'implementation' says.
    explicit ZiTimer(Callback callback, void* data = nullptr, int implementation = Thread);
    ~ZiTimer() override;

    /// The TimerImplementation it was made with.
    int implementation() const;
    /// Milliseconds between ticks; at least 1.
    void setInterval(int msec);
    /// Milliseconds between ticks.
    int interval() const;
    /// Starts ticking, or restarts with a new first delay, also from the callback itself.
    void start(int msec);
    /// Stops ticking; a tick already running is finished first unless the callback itself stops
    /// the timer.
    void stop();
    /// True while the timer ticks.
    bool isActive() const { return isRunning() && !isStopRequested(); }

private:
    void run() override;
    void stopRequested() override;

    std::unique_ptr<ZiTimerPrivate> d;
};
