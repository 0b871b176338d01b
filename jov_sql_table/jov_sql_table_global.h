#pragma once

// JOV_SQL_TABLE_EXPORT marks what the library exports; the rest of it is hidden.
#include "jov_sql_table_export.h"
