/*
 * Measures the time since construction or the last restart() on the steady clock, so that setting
 * the system's date does not disturb a reading.
 */
#include "zim/zitimemeasurer.h"

ZiTimeMeasurer::ZiTimeMeasurer()
    : m_start(std::chrono::steady_clock::now())
{
}

void ZiTimeMeasurer::restart() { m_start = std::chrono::steady_clock::now(); }

double ZiTimeMeasurer::elapsed_s() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

long long ZiTimeMeasurer::elapsed_us() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - m_start)
        .count();
}
