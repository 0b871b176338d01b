#pragma once

#include <QLoggingCategory>

// Every message of the library, for hosts to filter as "jov.sql_table".
Q_DECLARE_LOGGING_CATEGORY(lcSqlTable)
