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

/// Browses and edits one table of a Qt SQL connection: a table view of a generated SELECT with a
/// new-record line and a filter line of per-column editors above it. Its static services open
/// connections from a configuration file and run SQL script files; they work on connections
/// registered by name and touch no widget.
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
    Q_PROPERTY(bool showUnmatchedRows READ showUnmatchedRows WRITE setShowUnmatchedRows
            DESIGNABLE true STORED true)

public:
    /// An empty widget on Qt's default connection, showing the page that says the table is
    /// missing until setTableName() finds its table.
    explicit SQLTableWidget(QWidget* parent = nullptr);
    /// Destroys the widget; a retry still waiting for the table is stopped.
    ~SQLTableWidget() override;

    /// The table set with setTableName().
    QString getTableName() const;
    /// The name of the connection the widget works on.
    QString getConnectionName() const;
    /// True when the rows can be neither edited, added nor removed.
    bool isReadOnly() const;
    /// True when the new-record line is shown.
    bool lineNewVisible() const;
    /// True when the filter line is shown.
    bool lineFilterVisible() const;
    /// True when rows whose relation key is NULL or names no related row are shown too (with an
    /// empty related cell): the related tables are then outer joins of the generated SELECT,
    /// and tableNames() and columnRelations() describe the default inner join only.
    bool showUnmatchedRows() const;

    /// Reads the table's columns again and rebuilds the editor lines; false when the connection
    /// or the table is missing (a missing table is looked for again every second).
    bool checkTable();
    /// Shows the rows of query in place of the generated SELECT; an empty text returns to it.
    void setCustomQuery(const QString& query);
    /// Header names for the columns of a custom query; applied at the next refresh.
    void setCustomColumnNames(const QStringList& names);
    /// The view of the rows, for hosts that style or watch it.
    QTableView* tableView() const;
    /// The row of the current cell, as the query gave it.
    QSqlRecord currentRecord() const;
    /// The header text and tooltip of a column: a fixed translation, else one from the
    /// translation files, else the name itself.
    QPair<QString, QString> trColumn(const QString& name) const;
    /// Shows or hides a column (an index into the table's columns) and refreshes the rows.
    void setColumnVisible(int column, bool visible);
    /// Shows the table page, or the page that says the table is missing.
    void setTableVisible(bool on);

    /// Shows column (exact name) as the column display of table, whose column key it holds; false
    /// when the widget has no such column. A new setTableName drops every relation.
    bool addRelation(
        const QString& column, const QString& table, const QString& key, const QString& display);
    /// Adds the translations of a translation file; the header shows them from the next refresh.
    void addTranslation(const QString& file);
    /// A header text and tooltip for column that wins over the translation files.
    void addFixedColumnTranslation(
        const QString& column, const QString& text, const QString& tooltip = QString());

    /// The select list of the generated SELECT; it also rebuilds the map of view columns to
    /// table columns and shows only the editors of visible columns.
    QString columnNames();
    /// The FROM list: the table and the related tables of the selected columns.
    QString tableNames() const;
    /// The join conditions of the relations, in parentheses; empty without relations.
    QString columnRelations() const;
    /// The conditions of the filter line joined by AND or OR, in parentheses; empty without any.
    QString columnFilters() const;

    /// The type name of one column of table on this widget's connection: "text" for string
    /// fields, otherwise the name of the field's value type; null when there is no such column.
    QString getColumnType(const QString& table, const QString& column) const;
    /// The field names of table on this widget's connection, in the database's order.
    QStringList getTableColumns(const QString& table) const;
    /// (key, display) for every row of table on the connection, in the database's order; empty
    /// when the query fails. key, display and table are identifiers chosen by the application.
    /// This and the other static services forward to SQLDatabase, which the record widget shares.
    static ColumnProperties::RelationValues getColumnValues(const QString& table,
        const QString& key, const QString& display, const QString& connectionName);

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
    static QString preprocessScript(QString script);

    /// Put in front of script file names; while a script file runs, the directory of that file.
    /// The same text as SQLDatabase::_dir.
    static QString& _dir;

signals:
    /// A cell of row was clicked.
    void rowClicked(int row);
    /// A cell was clicked; rec is its row as the query gave it.
    void recordClicked(QSqlRecord rec);
    /// The current row changed.
    void selectionChanged();
    /// A statement of the widget failed (an insert, update, removal or the SELECT of a refresh);
    /// text is the driver's reason. The widget also shows it in its message line until the next
    /// statement succeeds.
    void errorOccurred(const QString& text);

public slots:
    /// Shows table t of the connection; while the connection is closed or has no such table,
    /// shows the page that says so and looks again every second.
    void setTableName(QString t);
    /// Shows or hides the new-record line and its add button.
    void setLineNewVisible(bool on);
    /// Shows or hides the filter line; hidden filters give no condition.
    void setLineFilterVisible(bool on);
    /// Forbids or allows editing, adding and removing rows.
    void setReadOnly(bool yes);
    /// Shows rows without a related row too (default false: only rows that have one); refreshes.
    void setShowUnmatchedRows(bool on);
    /// Runs the SELECT again, keeping the scroll position; with save_selection the selected rows
    /// and the current cell stay too.
    void updateTable(bool save_selection = false);
    /// Works on the connection registered as conn_name from now on, looking for the table there.
    void setConnectionName(QString conn_name);

protected:
    /// Handles the keys and clicks of the view and its headers, and keeps the editor lines
    /// aligned with the columns.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Looks for a missing table again.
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
