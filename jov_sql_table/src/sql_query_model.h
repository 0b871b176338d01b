#pragma once

#include "column_properties.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVector>

// The rows of the table widget's SELECT, with cells that write themselves back to the table.
// It works on the widget's own table name, column list and column map, never on copies.
class SQLQueryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    SQLQueryModel(const QString& tableName, const QList<ColumnProperties>& columns,
        const QVector<int>& columnMap, const QString& connectionName, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Runs the SELECT so that DECIMAL values keep every digit: a driver that reads them as
    // doubles (Qt's MySQL driver) gives them as their exact text instead.
    void setExactQuery(const QString& query, const QSqlDatabase& db);

    // Index into the column list of the record that a view column shows; -1 without columns.
    static int columnIndex(
        const QList<ColumnProperties>& columns, const QVector<int>& columnMap, int viewColumn);

signals:
    void updateTable(bool save_selection);
    // A cell was not written; text is the driver's reason or ours.
    void writeFailed(const QString& text);

protected:
    void queryChange() override;

private:
    static QString storageText(const QVariant& value, int type);

    const QString& tableName;
    const QList<ColumnProperties>& columns;
    const QVector<int>& columnMap;
    const QString& connectionName;
    // The result's fields when it was read exactly: they tell a DECIMAL from a double.
    QSqlRecord fields;
};
