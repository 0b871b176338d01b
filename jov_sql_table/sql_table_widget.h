#pragma once

#include "column_properties.h"
#include "jov_sql_table_global.h"
#include "sql_database.h"

#include <QModelIndex>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QTableView;
class SQLTableWidgetPrivate;

// Browses and edits one table of a Qt SQL connection: a table view of a generated SELECT with a
// new-record line and a filter line of per-column editors above it. Its static services open
// connections from a configuration file and run SQL script files; they work on connections
// registered by name and touch no widget.
class JOV_SQL_TABLE_EXPORT SQLTableWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString tableName READ getTableName WRITE setTableName DESIGNABLE true STORED true)
    Q_PROPERTY(QString connectionName READ getConnectionName WRITE setConnectionName
            DESIGNABLE true STORED true)
    Q_PROPERTY(
        bool lineNewVisible READ lineNewVisible WRITE setLineNewVisible DESIGNABLE true STORED true)
    Q_PROPERTY(bool lineFilterVisible READ lineFilterVisible WRITE setLineFilterVisible
            DESIGNABLE true STORED true)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly DESIGNABLE true STORED true)

public:
    explicit SQLTableWidget(QWidget* parent = nullptr);
    ~SQLTableWidget() override;

    QString getTableName() const;
    QString getConnectionName() const;
    bool isReadOnly() const;
    bool lineNewVisible() const;
    bool lineFilterVisible() const;

    bool checkTable();
    void setCustomQuery(const QString& query);
    // Header names for the columns of a custom query; applied at the next refresh.
    void setCustomColumnNames(const QStringList& names);
    QTableView* tableView() const;
    QSqlRecord currentRecord() const;
    QPair<QString, QString> trColumn(const QString& name) const;
    void setColumnVisible(int column, bool visible);
    // Shows the table page, or the page that says the table is missing.
    void setTableVisible(bool on);

    // Shows column (exact name) as the column display of table, whose column key it holds; false
    // when the widget has no such column. A new setTableName drops every relation.
    bool addRelation(
        const QString& column, const QString& table, const QString& key, const QString& display);
    // Adds the translations of a translation file; the header shows them from the next refresh.
    void addTranslation(const QString& file);
    // A header text and tooltip for column that wins over the translation files.
    void addFixedColumnTranslation(
        const QString& column, const QString& text, const QString& tooltip = QString());

    // The pieces of the generated SELECT: the select list (it rebuilds the column map), the FROM
    // list, the join conditions of the relations and the conditions of the filter line.
    QString columnNames();
    QString tableNames() const;
    QString columnRelations() const;
    QString columnFilters() const;

    // The type name of one column of table on this widget's connection: "text" for string
    // fields, otherwise the name of the field's value type; null when there is no such column.
    QString getColumnType(const QString& table, const QString& column) const;
    // The field names of table on this widget's connection, in the database's order.
    QStringList getTableColumns(const QString& table) const;
    // The static services forward to SQLDatabase, which the record widget shares.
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
    // The same text as SQLDatabase::_dir.
    static QString& _dir;

signals:
    void rowClicked(int row);
    void recordClicked(QSqlRecord rec);
    void selectionChanged();

public slots:
    void setTableName(QString t);
    void setLineNewVisible(bool on);
    void setLineFilterVisible(bool on);
    void setReadOnly(bool yes);
    void updateTable(bool save_selection = false);
    void setConnectionName(QString conn_name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private slots:
    void on_buttonAdd_clicked();
    void on_actionFiltersClear_triggered();
    void on_view_clicked(QModelIndex index);
    void header_sectionResized(int logicalIndex, int oldSize, int newSize);
    void header_sortIndicatorChanged(int logicalIndex, Qt::SortOrder order);
    void scrolled(int value);
    void del_triggered();
    void column_triggered(bool on);

private:
    friend class SQLTableWidgetPrivate;
    std::unique_ptr<SQLTableWidgetPrivate> d;
};
