#pragma once

#include "column_properties.h"
#include "jov_sql_table_global.h"

#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlField;

/// The database services that the SQL widgets share and that touch no widget: connections opened
/// from a configuration file, script files, translation files, the rows of a related table and
/// table or column names written as SQL.
class JOV_SQL_TABLE_EXPORT SQLDatabase {
public:
    /// Column or field name -> (label text, tooltip), as read from translation files.
    using Translations = QMap<QString, QPair<QString, QString>>;

    /// Adds the leaves of a translation file read with QZiConfig, in line order (later wins).
    static void readTranslations(const QString& file, Translations* translations);
    /// (key, display) for every row of table on the connection, in the database's order, both as
    /// the table widget's cells show them (a DECIMAL with every digit); empty when the query fails.
    static ColumnProperties::RelationValues getColumnValues(const QString& table,
        const QString& key, const QString& display, const QString& connectionName);
    /// A table or column name as SQL: plain identifiers as they are, any other name quoted whole
    /// as one identifier (a dot stays part of the name), in the quotes of the connection's
    /// driver. On PostgreSQL a name with upper-case letters is not plain.
    static QString identifier(const QString& name, const QString& connectionName);
    /// A value of a query run with QSql::HighPrecision, as every other query gives it, except
    /// that a DECIMAL keeps the exact text Qt's MySQL driver gives for it: floating fields come
    /// as text too with that policy, and are read as doubles again.
    static QVariant exactValue(const QSqlField& field, const QVariant& value);
    /// True when table is one of the connection's ordinary tables, compared as the table check
    /// compares (letter case ignored).
    static bool hasTable(const QSqlDatabase& db, const QString& table);

    /// Registers and opens the connection connectionName from a configuration file with the keys
    /// "driver" (default "QMYSQL"), "host", "port" (default -1), "database", "login" and
    /// "password". On failure the name is left unregistered.
    static bool connectToDatabase(const QString& configFile,
        const QString& connectionName = QLatin1String(QSqlDatabase::defaultConnection));
    /// Runs the statements of script inside one transaction. False when a statement failed and
    /// ignoreErrors is false (the transaction is then left open for the caller to roll back).
    static bool executeScript(const QString& script, QSqlDatabase db = QSqlDatabase::database(),
        bool ignoreErrors = false, bool fixAutoIncrement = false);
    /// Runs the UTF-8 script file _dir + file; false when it cannot be opened.
    static bool executeScriptFile(const QString& file, QSqlDatabase db = QSqlDatabase::database(),
        bool ignoreErrors = false, bool fixAutoIncrement = false);
    /// The script without its "--" and "/* */" comments.
    static QString preprocessScript(const QString& script);

    /// Put in front of script file names; while a script file runs, the directory of that file.
    static QString _dir;
};
