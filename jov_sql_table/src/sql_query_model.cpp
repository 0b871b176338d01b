#include "sql_query_model.h"

#include "sql_database.h"
#include "sql_logging.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The UPDATE names its row by the value of the first column. The record must hold that column in
// field 0 and the edited column in the cell's field: a custom query can show other columns there,
// and writing through them would change other rows or other columns.
bool showsColumns(const QSqlRecord& record, int field, const ColumnProperties& key,
    const ColumnProperties& target)
{
    const QString shown = target.hasRelation() ? target.relationDisplay : target.name;
    return record.fieldName(0).compare(key.name, Qt::CaseInsensitive) == 0
        && record.fieldName(field).compare(shown, Qt::CaseInsensitive) == 0;
}

// How many rows of table hold key in their first column; -1 when that cannot be told.
int rowsWithKey(QSqlDatabase& db, const QString& table, const QString& keyName, const QVariant& key)
{
    QSqlQuery count(db);
    count.setForwardOnly(true);
    if (!count.prepare(QLatin1String("SELECT COUNT(*) FROM ") + table + QLatin1String(" WHERE ")
            + keyName + QLatin1String("=?")))
        return -1;
    count.addBindValue(key);
    if (!count.exec() || !count.next())
        return -1;
    return count.value(0).toInt();
}

} // namespace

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
    if (viewColumn >= 1 && viewColumn <= columnMap.size())
        index = columnMap.at(viewColumn - 1);
    return (index >= 0 && index < columns.size()) ? index : 0;
}

Qt::ItemFlags SQLQueryModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void SQLQueryModel::setExactQuery(const QString& query, const QSqlDatabase& db)
{
    QSqlQuery select(db);
    select.setNumericalPrecisionPolicy(QSql::HighPrecision);
    select.exec(query);
    setQuery(std::move(select));
}

void SQLQueryModel::queryChange()
{
    fields = query().numericalPrecisionPolicy() == QSql::HighPrecision ? record() : QSqlRecord();
}

QVariant SQLQueryModel::data(const QModelIndex& index, int role) const
{
    const QVariant value = QSqlQueryModel::data(index, role);
    if (index.column() >= fields.count())
        return value;
    return SQLDatabase::exactValue(fields.field(index.column()), value);
}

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
    const QSqlRecord shown = record(index.row());
    const QVariant key = shown.value(0);

    // Bound values: the cell's text never becomes part of the statement.
    const QString table = SQLDatabase::identifier(tableName, connectionName);
    const QString keyName = SQLDatabase::identifier(columns.first().name, connectionName);
    const QString statement = QLatin1String("UPDATE ") + table + QLatin1String(" SET ")
        + SQLDatabase::identifier(target.name, connectionName) + QLatin1String("=? WHERE ")
        + keyName + QLatin1String("=?");
    QSqlDatabase db = QSqlDatabase::database(connectionName);
    if (!showsColumns(shown, index.column(), columns.first(), target)) {
        qCDebug(lcSqlTable) << "[UPDATE]" << statement
                            << "Not written: the cell does not show that column";
        emit writeFailed(tr("Not written: the cell does not show that column"));
        return false;
    }
    // A first column that is not unique would let one cell overwrite other rows. When the count
    // fails, the UPDATE fails as well and reports why.
    const int rows = rowsWithKey(db, table, keyName, key);
    if (rows >= 0 && rows != 1) {
        qCDebug(lcSqlTable) << "[UPDATE]" << statement << "Not written: the key names" << rows
                            << "rows";
        emit writeFailed(tr("Not written: the key of the row names %n rows", nullptr, rows));
        return false;
    }
    QSqlQuery update(db);
    update.prepare(statement);
    update.addBindValue(storageText(value, target.type));
    update.addBindValue(key);
    if (!update.exec()) {
        qCDebug(lcSqlTable) << "[UPDATE]" << statement << "Error:" << update.lastError();
        emit writeFailed(update.lastError().text());
        return false;
    }
    emit dataChanged(index, index);
    emit updateTable(true);
    return true;
}
