#pragma once

#include <chrono>

// Measures the time elapsed since its construction or its last restart.
class ZiTimeMeasurer {
public:
    ZiTimeMeasurer();
    void restart();
    double elapsed_s() const;
    long long elapsed_us() const;

private:
    std::chrono::steady_clock::time_point m_start;
};
