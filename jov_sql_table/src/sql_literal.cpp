/*
 * Turns raw text into SQL literals. format leaves valid numbers for numeric columns bare and sends
 * everything else to quoted, which uses the connection's driver, or simply doubles the quotes when
 * no such connection exists. containsPattern prepares a LIKE pattern and quotes it the same way.
 */
#include "sql_literal.h"

#include "column_properties.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>

namespace {

const QSqlDriver* driverOf(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return nullptr;
    // The false keeps this lookup from opening a closed connection.
    return QSqlDatabase::database(connectionName, false).driver();
}

bool isQuotedType(int type)
{
    return type != ColumnProperties::Int && type != ColumnProperties::Float;
}

} // namespace

QString SQLLiteral::format(const QString& raw, int type, const QString& connectionName)
{
    // Text that is no number is quoted even for a numeric column: "12a" becomes '12a' and cannot
    // run on into the statement as bare SQL.
    if (!isQuotedType(type) && isNumber(raw))
        return raw;
    return quoted(raw, connectionName);
}

QString SQLLiteral::quoted(const QString& text, const QString& connectionName)
{
    // A null string is empty too, so it also gives '' and not NULL.
    if (text.isEmpty())
        return QStringLiteral("''");
    if (const QSqlDriver* driver = driverOf(connectionName)) {
        QSqlField field { QString(), QMetaType(QMetaType::QString) };
        field.setValue(text);
        return driver->formatValue(field);
    }
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString SQLLiteral::containsPattern(const QString& raw, const QString& connectionName)
{
    QString text = raw;
    // MySQL's and PostgreSQL's LIKE read a backslash as their escape character once the literal
    // is parsed.
    const QSqlDriver* driver = driverOf(connectionName);
    // The pattern's own escaping comes before quoted adds that of the literal, because the server
    // undoes them in the reverse order. % and _ in the raw text stay wildcards.
    if (driver
        && (driver->dbmsType() == QSqlDriver::MySqlServer
            || driver->dbmsType() == QSqlDriver::PostgreSQL))
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return quoted(QLatin1Char('%') + text + QLatin1Char('%'), connectionName);
}

// "5.", ".5" and "-2e+3" pass; an empty text, ".", "1,5" and "inf" do not.
bool SQLLiteral::isNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}
