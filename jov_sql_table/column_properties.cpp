/*
 * Describes the columns of an SQL table: the kind of value each holds, its size, default and key
 * role, and the name to write for it in a query. fromTable reads the table's fields and primary
 * key, fromField turns each field into a column, and the constructor derives type and size from
 * the type name. Columns start without a relation; once relationKey and relationDisplay are both
 * set, the two fullName versions name the display column instead of the column itself.
 */
#include "column_properties.h"

#include "sql_database.h"
#include "sql_table_record.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>

// The type name is lower-cased here because typeFromString compares case-sensitively. isText is
// computed from the member type, so type must stay declared before it in the class.
ColumnProperties::ColumnProperties(const QString& table, const QString& typeName,
    const QString& name, const QString& defaultValue, bool autoIncrement, bool primaryKey,
    bool optional)
    : type(typeFromString(typeName.toLower()))
    , size(sizeFromString(typeName))
    , autoIncrement(autoIncrement)
    , primaryKey(primaryKey)
    , optional(optional)
    , visible(true)
    , isText(type == Chars || type == Text)
    , table(table)
    , name(name)
    , relationDisplayType(Unknown)
    , defaultValue(defaultValue)
{
}

bool ColumnProperties::hasRelation() const
{
    return !relationKey.isEmpty() && !relationDisplay.isEmpty();
}

QString ColumnProperties::fullName() const
{
    if (!hasRelation())
        return table + QLatin1Char('.') + name;
    if (relationTable.isEmpty())
        return relationDisplay;
    return relationTable + QLatin1Char('.') + relationDisplay;
}

QString ColumnProperties::fullName(const QString& connectionName) const
{
    // Each part is quoted on its own, so the dot between them stays a separator: table order and
    // column id give "order".id on SQLite.
    auto sql = [&connectionName](
                   const QString& name) { return SQLDatabase::identifier(name, connectionName); };
    if (!hasRelation())
        return sql(table) + QLatin1Char('.') + sql(name);
    if (relationTable.isEmpty())
        return sql(relationDisplay);
    return sql(relationTable) + QLatin1Char('.') + sql(relationDisplay);
}

// The first match wins, so a longer part must be tested before a shorter one inside it:
// "timestamp" would become Time if "time" were tried first.
int ColumnProperties::typeFromString(const QString& typeName)
{
    // The order matters: "datetime" also contains "date" and "time", "tinytext" contains "int".
    auto contains
        = [&typeName](const char* part) { return typeName.contains(QLatin1String(part)); };
    if (contains("datetime") || contains("timestamp"))
        return DateTime;
    if (contains("date"))
        return Date;
    if (contains("time"))
        return Time;
    if (contains("int"))
        return Int;
    if (contains("char"))
        return Chars;
    if (contains("dec") || contains("numeric") || contains("real") || contains("float")
        || contains("double"))
        return Float;
    if (contains("text"))
        return Text;
    if (contains("blob"))
        return Binary;
    return Unknown;
}

int ColumnProperties::sizeFromString(const QString& typeName)
{
    const qsizetype open = typeName.indexOf(QLatin1Char('('));
    if (open < 0)
        return 0;
    const qsizetype close = typeName.indexOf(QLatin1Char(')'), open + 1);
    // For "varchar(32)" open is 7 and close is 10, so mid(8, 2) gives "32". Without a closing
    // parenthesis the rest of the text is taken.
    const QString inside
        = close < 0 ? typeName.mid(open + 1) : typeName.mid(open + 1, close - open - 1);
    bool ok = false;
    const int size = inside.toInt(&ok, 10);
    // "decimal(10,2)" leaves "10,2", which is not one integer, so its size is 0 as well.
    return ok ? size : 0;
}

QString ColumnProperties::fieldTypeName(const QSqlField& field)
{
    // The value type's own name, "QString", matches no part in typeFromString and would give
    // Unknown. Names such as "QDateTime" match once they are lower-cased.
    if (field.metaType().id() == QMetaType::QString)
        return QStringLiteral("text");
    return QString::fromLatin1(field.metaType().name());
}

ColumnProperties ColumnProperties::fromField(
    const QSqlField& field, const QString& table, const QString& primaryKeyName)
{
    // PostgreSQL's driver gives a SERIAL column's sequence as its default, and no auto value: the
    // database makes that value, and the expression is no value a user could be shown.
    const QString defaultText = field.defaultValue().toString();
    const bool fromSequence = defaultText.startsWith(QLatin1String("nextval("));
    // An empty primaryKeyName marks no column as the primary key.
    return ColumnProperties(table, fieldTypeName(field), field.name(),
        fromSequence ? QString() : defaultText, field.isAutoValue() || fromSequence,
        !primaryKeyName.isEmpty() && field.name() == primaryKeyName,
        field.requiredStatus() == QSqlField::Optional);
}

QList<ColumnProperties> ColumnProperties::fromTable(const QSqlDatabase& db, const QString& table)
{
    const QSqlRecord record = SQLTableRecord::fields(db, table);
    const QString primaryKeyName = SQLTableRecord::primaryKey(db, table);
    QList<ColumnProperties> columns;
    columns.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        columns.append(fromField(record.field(i), table, primaryKeyName));
    return columns;
}
