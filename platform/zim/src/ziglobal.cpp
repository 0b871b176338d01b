/*
 * Holds the debug switch, off initially, and a microsecond sleep.
 */
#include "zim/ziglobal.h"

#include <chrono>
#include <thread>

std::atomic<bool> ziDebug { false };

void ziUSleep(unsigned long microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
