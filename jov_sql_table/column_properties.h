#pragma once

#include "jov_sql_table_global.h"

#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;
class QSqlField;

/// The description of one column of a table shown by the SQL widgets: how to edit it, how to
/// write its values into SQL text, how to filter it, whether it is shown and whether it stands
/// for a row of another table (a relation).
class JOV_SQL_TABLE_EXPORT ColumnProperties {
public:
    /// The kind of value a column holds, as read from its type name.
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
    /// (key, display text) of one row of the related table.
    using RelationValue = QPair<QString, QString>;
    /// The rows of the related table, in the order the database gave them.
    using RelationValues = QList<RelationValue>;

    /// A visible column of table with the given SQL type name ("varchar(32)", "int", ...),
    /// without a relation.
    ColumnProperties(const QString& table, const QString& typeName, const QString& name,
        const QString& defaultValue, bool autoIncrement, bool primaryKey, bool optional);
    /// Copies every property, the related rows included.
    ColumnProperties(const ColumnProperties& other) = default;
    /// Copies every property, the related rows included.
    ColumnProperties& operator=(const ColumnProperties& other) = default;

    /// The column as it is written in a select list, a condition or an ORDER BY: the related
    /// table's display column for a relation, else table.column.
    QString fullName() const;
    /// fullName() with every name written as SQL for the connection (SQLDatabase::identifier).
    QString fullName(const QString& connectionName) const;
    /// True when the column holds keys of another table (relationKey and relationDisplay set).
    bool hasRelation() const;

    /// Maps a lower-case type name to a DataType; case-sensitive.
    static int typeFromString(const QString& typeName);
    /// The number in parentheses of a type name ("varchar(32)" gives 32), 0 when there is none.
    static int sizeFromString(const QString& typeName);

    /// The type name of a database field: "text" for string fields, otherwise the name of the
    /// field's value type.
    static QString fieldTypeName(const QSqlField& field);
    /// The column of a field of table; it is the primary key when its name is primaryKeyName.
    static ColumnProperties fromField(
        const QSqlField& field, const QString& table, const QString& primaryKeyName);
    /// One record per field of the table, in the database's field order; empty when the table is
    /// unknown.
    static QList<ColumnProperties> fromTable(const QSqlDatabase& db, const QString& table);

    int type; ///< The column's DataType.
    int size; ///< The size in the type name's parentheses, 0 without one.
    bool autoIncrement; ///< The database fills the value in itself.
    bool primaryKey; ///< The column is the table's (first) primary key column.
    bool optional; ///< The column may stay without a value.
    bool visible; ///< The table widget shows the column.
    bool isText; ///< The type is Chars or Text.
    QString table; ///< The table the column belongs to.
    QString name; ///< The column's name in its table.
    QString relationTable; ///< The related table, for a relation.
    QString relationKey; ///< The related table's column that this column's values name.
    QString relationDisplay; ///< The related table's column shown in place of the key.
    RelationValues relationValues; ///< The related rows, as last loaded.
    int relationDisplayType; ///< The DataType of the display column.
    QString defaultValue; ///< The column's default value as text.
};
