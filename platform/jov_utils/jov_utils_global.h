#pragma once

// JOV_UTILS_EXPORT marks what the library exports; the rest of it is hidden.
#include "jov_utils_export.h"
