/*
 * Shows a query's result as an editable grid and writes each accepted edit straight to the table
 * as one UPDATE. An edit goes through setData, which finds the described column behind the view
 * column, turns the value into storage text and runs the statement on the named connection. The
 * signals go out only after the statement has succeeded.
 */
#include "sql_query_model.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

SQLQueryModel::SQLQueryModel(const QString& tableName, const QList<ColumnProperties>& columns,
    const QVector<int>& columnMap, const QString& connectionName, QObject* parent)
    : QSqlQueryModel(parent)
    , tableName(tableName)
    , columns(columns)
    , columnMap(columnMap)
    , connectionName(connectionName)
{
}

int SQLQueryModel::columnIndex(
    const QList<ColumnProperties>& columns, const QVector<int>& columnMap, int viewColumn)
{
    if (columns.isEmpty())
        return -1;
    int index = 0;
    // The map has no entry for view column 0, so it is read one lower: with a map of {2, 3}, view
    // column 2 gives index 3.
    if (viewColumn >= 1 && viewColumn <= columnMap.size())
        index = columnMap.at(viewColumn - 1);
    // An index outside the list falls back to 0, so -1 comes only from an empty list.
    return (index >= 0 && index < columns.size()) ? index : 0;
}

Qt::ItemFlags SQLQueryModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant SQLQueryModel::data(const QModelIndex& index, int role) const
{
    return QSqlQueryModel::data(index, role);
}

// Times keep whole seconds: 09:05:07.250 becomes "09:05:07".
QString SQLQueryModel::storageText(const QVariant& value, int type)
{
    switch (type) {
    case ColumnProperties::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ColumnProperties::Time:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case ColumnProperties::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return value.toString();
    }
}

bool SQLQueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !value.isValid() || !index.isValid())
        return false;
    const int column = columnIndex(columns, columnMap, index.column());
    if (column < 0)
        return false;
    const ColumnProperties& target = columns.at(column);
    // The WHERE clause names the first described column, so the query must select that column
    // first.
    const QVariant key = record(index.row()).value(0);

    // Bound values: the cell's text never becomes part of the statement.
    const QString statement = QLatin1String("UPDATE ") + tableName + QLatin1String(" SET ")
        + target.name + QLatin1String("=? WHERE ") + columns.first().name + QLatin1String("=?");
    QSqlDatabase db = QSqlDatabase::database(connectionName);
    QSqlQuery update(db);
    update.prepare(statement);
    // Placeholders are filled by position: the new value first, then the key.
    update.addBindValue(storageText(value, target.type));
    update.addBindValue(key);
    if (!update.exec()) {
        qDebug() << "[UPDATE]" << statement << "Error:" << update.lastError();
        return false;
    }
    // The UPDATE leaves the fetched rows as they were; data() gives the new value only once the
    // query runs again.
    emit dataChanged(index, index);
    emit updateTable(true);
    return true;
}
