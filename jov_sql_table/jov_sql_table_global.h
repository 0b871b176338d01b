#pragma once

#include <QtGlobal>

#if defined(JOV_SQL_TABLE_LIBRARY)
#define JOV_SQL_TABLE_EXPORT Q_DECL_EXPORT
#else
#define JOV_SQL_TABLE_EXPORT Q_DECL_IMPORT
#endif
