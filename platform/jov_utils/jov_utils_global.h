#pragma once

#include <QtGlobal>

#if defined(JOV_UTILS_LIBRARY)
#define JOV_UTILS_EXPORT Q_DECL_EXPORT
#else
#define JOV_UTILS_EXPORT Q_DECL_IMPORT
#endif
