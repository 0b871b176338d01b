#pragma once

#include <atomic>

// The global debug switch: objects write their debug lines only while it is on.
extern std::atomic<bool> ziDebug;

// Sleeps the calling thread for the given number of microseconds.
void ziUSleep(unsigned long microseconds);
