#pragma once

#include "zim/ziglobal.h"
#include "zim/zitimemeasurer.h"

#include <functional>

// Waits until the condition holds, looking every millisecond; false when the time is up.
// Work on other threads is awaited this way, never by a fixed sleep.
inline bool waitFor(const std::function<bool()>& condition, double seconds = 10)
{
    ZiTimeMeasurer timer;
    while (!condition()) {
        if (timer.elapsed_s() > seconds)
            return false;
        ziUSleep(1000);
    }
    return true;
}
