#include "jov_sql_table.h"

#include "sql_table_plugin.h"

JOVSQLTable::JOVSQLTable(QObject* parent)
    : QObject(parent)
{
    widgets << new SQLTablePlugin(this);
}

QList<QDesignerCustomWidgetInterface*> JOVSQLTable::customWidgets() const { return widgets; }
