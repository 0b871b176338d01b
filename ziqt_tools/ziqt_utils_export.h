/*
 * Marked classes are exported while ZIQT_UTILS_LIBRARY is defined, and imported otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ZIQT_UTILS_LIBRARY)
#define ZIQT_UTILS_EXPORT Q_DECL_EXPORT
#else
#define ZIQT_UTILS_EXPORT Q_DECL_IMPORT
#endif
