/*
 * Builds the plug-in list once; the position of an object in it is its index for callers.
 */
#include "jov_sql_table.h"

#include "sql_record_plugin.h"
#include "sql_table_plugin.h"

JOVSQLTable::JOVSQLTable(QObject* parent)
    : QObject(parent)
{
    widgets << new SQLTablePlugin(this) << new SQLRecordPlugin(this);
}

QList<QDesignerCustomWidgetInterface*> JOVSQLTable::customWidgets() const { return widgets; }
