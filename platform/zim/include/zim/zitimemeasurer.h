#pragma once

#include "zim/zim_export.h"

#include <chrono>

/// Measures the time elapsed since its construction or its last restart.
class ZIM_EXPORT ZiTimeMeasurer {
public:
    ZiTimeMeasurer();
    /// Starts measuring from now.
    void restart();
    /// Seconds since the start.
    double elapsed_s() const;
    /// Microseconds since the start.
    long long elapsed_us() const;

private:
    std::chrono::steady_clock::time_point m_start;
};
