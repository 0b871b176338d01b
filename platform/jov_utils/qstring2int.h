#pragma once

#include "jov_utils_global.h"

#include <QString>

/// Converts decimal text ("42", "-1", "+7") or hexadecimal text with a 0x prefix ("0x1F",
/// "-0x10") to an int. Surrounding white space is allowed, anything else is not: text that is not
/// a number, or a number outside the range of int, gives 0 and sets *ok to false.
JOV_UTILS_EXPORT int QString2int(const QString& text, bool* ok = nullptr);
