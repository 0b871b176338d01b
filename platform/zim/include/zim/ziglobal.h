#pragma once

#include "zim/zim_export.h"

#include <atomic>

/// The global debug switch: objects write their debug lines only while it is on.
extern ZIM_EXPORT std::atomic<bool> ziDebug;

/// Sleeps the calling thread for the given number of microseconds.
ZIM_EXPORT void ziUSleep(unsigned long microseconds);
