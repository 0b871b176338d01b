/*
 * Runs one SELECT over a related table and turns the result into pairs of key and text. Names go
 * in through SQLDatabase::identifier; values come out through SQLDatabase::exactValue.
 */
#include "sql_relation_loader.h"

#include "sql_database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

SQLRelationLoader::Rows SQLRelationLoader::rows(const QString& table, const QString& key,
    const QString& display, const QString& connectionName, QString* error)
{
    // With true, Qt first tries to open a closed connection, so the check below catches an unknown
    // name or a failed open.
    const QSqlDatabase db = QSqlDatabase::database(connectionName, true);
    if (!db.isOpen()) {
        if (error) {
            *error = db.lastError().text();
            if (error->trimmed().isEmpty())
                *error = QStringLiteral("The connection \"%1\" is not open").arg(connectionName);
        }
        return {};
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Read as the table widget reads its cells: a driver that gives DECIMAL values as doubles
    // (Qt's MySQL driver) would round them to a double's digits.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString from = SQLDatabase::identifier(table, connectionName);
    // One arg call fills in all the names, so a "%2" inside a table name is not replaced in turn.
    const QString select = QStringLiteral("SELECT %1.%2,%1.%3 FROM %1;")
                               .arg(from, SQLDatabase::identifier(key, connectionName),
                                   SQLDatabase::identifier(display, connectionName));
    if (!query.exec(select)) {
        if (error)
            *error = query.lastError().text();
        return {};
    }
    Rows rows;
    const QSqlRecord fields = query.record();
    while (query.next()) {
        rows.append({ SQLDatabase::exactValue(fields.field(0), query.value(0)),
            SQLDatabase::exactValue(fields.field(1), query.value(1)).toString() });
    }
    // error is untouched on success: clear it beforehand to tell an empty table from a failure.
    return rows;
}
