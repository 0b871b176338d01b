/*
 * Defines the category once, since a second definition would fail to link.
 */
#include "sql_logging.h"

Q_LOGGING_CATEGORY(lcSqlTable, "jov.sql_table")
