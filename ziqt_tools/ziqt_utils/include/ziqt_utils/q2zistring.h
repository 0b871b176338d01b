#pragma once

/// \file
/// Conversion of Qt text to the core library's text.

#include "ziqt_utils/ziqt_utils_export.h"

#include <zim/zistring.h>

#include <QString>

/// Qt text to core-library text, through the local 8-bit encoding, up to the first NUL.
/// The other way is QString::fromLocal8Bit(s.data()). Both are exact only for characters the
/// local code page holds.
ZIQT_UTILS_EXPORT ZiString Q2ZiString(const QString& text);
