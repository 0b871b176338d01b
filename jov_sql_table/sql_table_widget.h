#pragma once

#include "column_properties.h"
#include "jov_sql_table_global.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QWidget>

// Browses and edits one table of a Qt SQL connection. Its static services open connections from
// a configuration file and run SQL script files; they work on connections registered by name
// and touch no widget.
class JOV_SQL_TABLE_EXPORT SQLTableWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString tableName READ getTableName WRITE setTableName DESIGNABLE true STORED true)
    Q_PROPERTY(QString connectionName READ getConnectionName WRITE setConnectionName
            DESIGNABLE true STORED true)

public:
    explicit SQLTableWidget(QWidget* parent = nullptr);
    ~SQLTableWidget() override;

    QString getTableName() const { return tableName; }
    QString getConnectionName() const { return connectionName; }

    // The type name of one column of table on this widget's connection: "text" for string
    // fields, otherwise the name of the field's value type; null when there is no such column.
    QString getColumnType(const QString& table, const QString& column) const;
    // The field names of table on this widget's connection, in the database's order.
    QStringList getTableColumns(const QString& table) const;
    // (key, display) for every row of table on the connection, in the database's order; empty
    // when the query fails. key, display and table are identifiers chosen by the application.
    static ColumnProperties::RelationValues getColumnValues(const QString& table,
        const QString& key, const QString& display, const QString& connectionName);

    // Registers and opens the connection connectionName from a configuration file with the keys
    // "driver" (default "QMYSQL"), "host", "port" (default -1), "database", "login" and
    // "password". On failure the name is left unregistered.
    static bool connectToDatabase(const QString& configFile,
        const QString& connectionName = QLatin1String(QSqlDatabase::defaultConnection));
    // Runs the statements of script inside one transaction. False when a statement failed and
    // ignoreErrors is false (the transaction is then left open for the caller to roll back).
    static bool executeScript(const QString& script, QSqlDatabase db = QSqlDatabase::database(),
        bool ignoreErrors = false, bool fixAutoIncrement = false);
    // Runs the UTF-8 script file _dir + file; false when it cannot be opened.
    static bool executeScriptFile(const QString& file, QSqlDatabase db = QSqlDatabase::database(),
        bool ignoreErrors = false, bool fixAutoIncrement = false);
    // The script without its "--" and "/* */" comments.
    static QString preprocessScript(QString script);

    // Put in front of script file names; while a script file runs, the directory of that file.
    static QString _dir;

public slots:
    void setTableName(QString t);
    void setConnectionName(QString conn_name);

private:
    QString tableName;
    QString connectionName;
};
