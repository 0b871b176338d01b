/*
 * Reads a table's columns and key through Qt's driver, first turning the table name into a form
 * the driver will not split at a dot. driverName() returns an empty text when it has no such form;
 * fields() then takes the columns from a query that selects no rows, while primaryKey() gives up
 * with an empty text.
 */
#include "sql_table_record.h"

#include "sql_database.h"

#include <QSqlDriver>
#include <QSqlIndex>
#include <QSqlQuery>

QString SQLTableRecord::driverName(const QSqlDatabase& db, const QString& table)
{
    const QString quoted = SQLDatabase::identifier(table, db.connectionName());
    if (quoted == table || !table.contains(QLatin1Char('.')))
        return quoted;
    switch (db.driver()->dbmsType()) {
    case QSqlDriver::MySqlServer:
        return quoted;
    case QSqlDriver::SQLite:
        // Qt's SQLite driver keeps a name in square brackets whole; one with a closing bracket
        // inside cannot be written so.
        if (!table.contains(QLatin1Char(']')))
            return QLatin1Char('[') + table + QLatin1Char(']');
        return QString();
    default:
        // Qt's PostgreSQL driver splits at the dot even inside quotes.
        return QString();
    }
}

QSqlRecord SQLTableRecord::fields(const QSqlDatabase& db, const QString& table)
{
    if (!db.isOpen() || table.isEmpty())
        return QSqlRecord();
    const QString name = driverName(db, table);
    if (!name.isEmpty()) {
        const QSqlRecord record = db.record(name);
        if (!record.isEmpty())
            return record;
    }
    // Also reached when the driver takes the name but returns an empty record. The condition 1=0
    // yields no rows, yet the result still describes its columns.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QLatin1String("SELECT * FROM ")
            + SQLDatabase::identifier(table, db.connectionName()) + QLatin1String(" WHERE 1=0")))
        return QSqlRecord();
    return query.record();
}

QString SQLTableRecord::primaryKey(const QSqlDatabase& db, const QString& table)
{
    const QString name = driverName(db, table);
    if (name.isEmpty() || !db.isOpen())
        return QString();
    const QSqlIndex index = db.primaryIndex(name);
    return index.isEmpty() ? QString() : index.fieldName(0);
}
