/*
 * Converts through a temporary 8-bit copy that lives until the result is constructed.
 */
#include "ziqt_utils/q2zistring.h"

ZiString Q2ZiString(const QString& text) { return ZiString(text.toLocal8Bit().constData()); }
