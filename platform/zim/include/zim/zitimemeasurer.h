#pragma once

#include "zim/zim_export.h"

#include <chrono>

// Measures the time elapsed since its construction or its last restart.
class ZIM_EXPORT ZiTimeMeasurer {
public:
    ZiTimeMeasurer();
    void restart();
    double elapsed_s() const;
    long long elapsed_us() const;

private:
    std::chrono::steady_clock::time_point m_start;
};
