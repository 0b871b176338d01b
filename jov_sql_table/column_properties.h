#pragma once

#include "jov_sql_table_global.h"

#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;
class QSqlField;

// The description of one column of a table shown by the SQL widgets: how to edit it, how to
// write its values into SQL text, how to filter it, whether it is shown and whether it stands
// for a row of another table (a relation).
class JOV_SQL_TABLE_EXPORT ColumnProperties {
public:
    enum DataType {
        Unknown = 0,
        Int = 1,
        Float = 2,
        Chars = 3,
        Text = 4,
        Binary = 5,
        Date = 6,
        Time = 7,
        DateTime = 8,
    };
    // (key, display text) of one row of the related table, in the order the database gave them.
    using RelationValue = QPair<QString, QString>;
    using RelationValues = QList<RelationValue>;

    ColumnProperties(const QString& table, const QString& typeName, const QString& name,
        const QString& defaultValue, bool autoIncrement, bool primaryKey, bool optional);
    ColumnProperties(const ColumnProperties& other) = default;
    ColumnProperties& operator=(const ColumnProperties& other) = default;

    // The column as it is written in a select list, a condition or an ORDER BY: the related
    // table's display column for a relation, else table.column.
    QString fullName() const;
    // fullName() with every name written as SQL for the connection (SQLDatabase::identifier).
    QString fullName(const QString& connectionName) const;
    bool hasRelation() const;

    // Maps a lower-case type name to a DataType; case-sensitive.
    static int typeFromString(const QString& typeName);
    // The number in parentheses of a type name ("varchar(32)" gives 32), 0 when there is none.
    static int sizeFromString(const QString& typeName);

    // The type name of a database field: "text" for string fields, otherwise the name of the
    // field's value type.
    static QString fieldTypeName(const QSqlField& field);
    static ColumnProperties fromField(
        const QSqlField& field, const QString& table, const QString& primaryKeyName);
    // One record per field of the table, in the database's field order; empty when the table is
    // unknown.
    static QList<ColumnProperties> fromTable(const QSqlDatabase& db, const QString& table);

    int type;
    int size;
    bool autoIncrement;
    bool primaryKey;
    bool optional;
    bool visible;
    bool isText;
    QString table;
    QString name;
    QString relationTable;
    QString relationKey;
    QString relationDisplay;
    RelationValues relationValues;
    int relationDisplayType;
    QString defaultValue;
};
