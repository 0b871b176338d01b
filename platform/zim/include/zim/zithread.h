#pragma once

#include "zim/zim_export.h"

#include <memory>

class ZiThreadPrivate;

/// A thread of the core library's own: derived classes put their work into run(), which
/// returns when isStopRequested() turns true. Devices that read in the background derive from
/// it, so that their reading runs on a thread of their own.
class ZIM_EXPORT ZiThread {
public:
    /// The values are part of the registry of enum names.
    enum Priority { ziLowerst = 0, ziLow = 1, ziNormal = 2, ziHigh = 3, ziHighest = 4 };

    ZiThread();
    /// Derived classes stop and wait for the thread in their own destructor, before their
    /// members go; this one only waits for a thread still running.
    virtual ~ZiThread();
    ZiThread(const ZiThread&) = delete;
    ZiThread& operator=(const ZiThread&) = delete;

    /// Starts run() on a new thread; a priority of -1 keeps the priority of the caller.
    /// Returns false when the thread already runs or cannot be created.
    bool start(int priority = -1);
    /// Asks run() to return; stopRequested() lets derived classes wake it up.
    void stop();
    /// Waits until run() has returned. Waiting from the thread itself returns at once.
    void wait();
    /// True from start() until run() has returned.
    bool isRunning() const;
    /// True once stop() asked run() to return.
    bool isStopRequested() const;
    /// True on the thread that run() runs on.
    bool isCurrentThread() const;

protected:
    /// The work of the thread; returns when isStopRequested() turns true.
    virtual void run() = 0;
    /// Called by stop() from the stopping thread, after the request is set.
    virtual void stopRequested() { }

private:
    void main(int priority);

    std::unique_ptr<ZiThreadPrivate> d;
};
