/*
 * Keeps a read-only table of items and an editing form in step over one named database connection.
 * Clicked, saved and newly added items are shown through showItem, which reads the row again by
 * its key and fills the form. The member key links the two sides: it is set once an item has been
 * read, made invalid by Clear, and decides which row Save updates. Changes go through run, which
 * puts a refusal in the status line and leaves form and key as they were.
 */
#include "master_detail_window.h"

#include "sample_database.h"
#include "sql_database.h"
#include "sql_record_widget.h"
#include "sql_table_widget.h"
#include "ui_master_detail_window.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

MasterDetailWindow::MasterDetailWindow(const QString& connectionName, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_MasterDetailWindow)
    , connectionName(connectionName)
{
    // The resources live in a static library, whose unreferenced objects the linker drops.
    Q_INIT_RESOURCE(sql_master_detail);
    // setupUi also connects the on_..._clicked slots by name, so renaming a button in the form
    // cuts off its slot.
    ui->setupUi(this);
    configureTable();
    configureForm();
    connect(ui->widgetTable, &SQLTableWidget::recordClicked, this, &MasterDetailWindow::showRecord);
    // The text is kept as well as shown, because showItem sets the status after filling the form
    // and would otherwise overwrite it.
    connect(ui->widgetRecord, &SQLRecordWidget::errorOccurred, this, [this](const QString& text) {
        formFailure = text;
        setStatus(tr("The form failed: %1").arg(text));
    });
}

// ui only holds pointers; the widgets themselves are children of this window and are destroyed by
// the QWidget base.
MasterDetailWindow::~MasterDetailWindow() { delete ui; }

SQLTableWidget* MasterDetailWindow::table() const { return ui->widgetTable; }

SQLRecordWidget* MasterDetailWindow::form() const { return ui->widgetRecord; }

QString MasterDetailWindow::statusText() const { return ui->labelStatus->text(); }

QString MasterDetailWindow::translationFile()
{
    return QStringLiteral(":/sql_master_detail/items.cfg");
}

void MasterDetailWindow::configureTable()
{
    // The form is where items are edited; the table only lists and finds them.
    ui->widgetTable->setReadOnly(true);
    ui->widgetTable->setLineNewVisible(false);
    ui->widgetTable->setConnectionName(connectionName);
    // Before the table is set, whose first refresh writes the header.
    ui->widgetTable->addTranslation(translationFile());
    ui->widgetTable->setTableName(SampleDatabase::itemsTable());
    // No relation here: the table would join the owners and hide every item without one.
}

void MasterDetailWindow::configureForm()
{
    SQLRecordWidget* form = ui->widgetRecord;
    form->setConnectionName(connectionName);
    form->hideField(SampleDatabase::keyColumn());
    form->setFieldType(QStringLiteral("flag"), QStringLiteral("b"));
    form->setFieldType(QStringLiteral("colour"), QStringLiteral("c"));
    form->setFieldType(QStringLiteral("tags"), QStringLiteral("l"));
    // The owner column holds an id of the owners table, and the form offers the names instead:
    // item 2 with owner 2 shows Bob.
    form->addRelation(QStringLiteral("owner"), SampleDatabase::ownersTable(),
        SampleDatabase::keyColumn(), QStringLiteral("name"));
    form->addTranslation(translationFile());
    form->updateRelations();
    // The table's empty record gives the form its fields before any item is clicked, so a new item
    // can be typed in at once.
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    form->setRecord(db.record(SampleDatabase::itemsTable()), true);
}

void MasterDetailWindow::showRecord(const QSqlRecord& clicked)
{
    // The table's row may show related columns by their display text: only the key is taken.
    const QVariant itemKey = clicked.value(SampleDatabase::keyColumn());
    // A record without the key column gives an invalid value. A NULL key is useless too, since a
    // comparison with NULL matches no row.
    if (!itemKey.isValid() || itemKey.isNull())
        return;
    showItem(itemKey);
}

void MasterDetailWindow::showItem(const QVariant& itemKey)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // Names of tables and columns cannot be bound, so they go into the text through identifier;
    // only the key is bound.
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                      .arg(identifier(SampleDatabase::itemsTable()),
                          identifier(SampleDatabase::keyColumn())));
    query.addBindValue(itemKey);
    // A failed query and a row that is gone both end here, before the form or key changes, so Save
    // still belongs to the item shown earlier.
    if (!query.exec() || !query.next()) {
        setStatus(
            tr("Item %1 cannot be read: %2").arg(itemKey.toString(), query.lastError().text()));
        return;
    }
    // Cleared before the form is refilled, so that the check below sees only failures from this
    // item.
    formFailure.clear();
    // The choices are read before the record is set, so an owner added meanwhile can already be
    // selected.
    ui->widgetRecord->updateRelations();
    ui->widgetRecord->setRecord(query.record());
    key = itemKey;
    ui->buttonSave->setEnabled(true);
    if (formFailure.isEmpty())
        setStatus(tr("Item %1").arg(key.toString()));
    else
        setStatus(tr("Item %1. The form failed: %2").arg(key.toString(), formFailure));
}

void MasterDetailWindow::on_buttonSave_clicked()
{
    const QString assignments = ui->widgetRecord->getUpdateQuery();
    if (!key.isValid() || assignments.isEmpty())
        return;
    // This form of arg replaces all markers in one pass, so a %3 typed into a field stays text and
    // is not taken for the key column.
    const QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                  .arg(identifier(SampleDatabase::itemsTable()), assignments,
                                      identifier(SampleDatabase::keyColumn()));
    if (!run(QStringLiteral("[UPDATE]"), statement, key))
        return;
    ui->widgetTable->updateTable(true);
    // A copy, because showItem assigns the member key while it still uses its argument.
    const QVariant savedKey = key;
    makeRowCurrent(savedKey);
    // Read back so that the form shows what the database stored, not what was typed.
    showItem(savedKey);
    setStatus(tr("Item %1 saved.").arg(savedKey.toString()));
}

// Does not look at key: pressed while item 2 is shown, it adds the form's values as a further item
// and leaves item 2 alone.
void MasterDetailWindow::on_buttonNew_clicked()
{
    QVariant newKey;
    if (!run(QStringLiteral("[INSERT]"), insertStatement(), QVariant(), &newKey))
        return;
    ui->widgetTable->updateTable(false);
    // Without a key from the driver the new row cannot be found again, so the form stays as it is.
    if (newKey.isValid()) {
        makeRowCurrent(newKey);
        showItem(newKey);
        setStatus(tr("Item %1 added.").arg(newKey.toString()));
    } else {
        setStatus(tr("Item added."));
    }
}

QString MasterDetailWindow::insertStatement() const
{
    QString statement
        = QStringLiteral("INSERT INTO %1 %2")
              .arg(identifier(SampleDatabase::itemsTable()), ui->widgetRecord->getValuesQuery());
    // Qt's PostgreSQL driver has no last insert id for a table without OIDs: the row names it.
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
        statement += QStringLiteral(" RETURNING ") + identifier(SampleDatabase::keyColumn());
    return statement;
}

// Finds the row by the key in column 0, compared as text because the key's type may differ between
// a query and the model. A model may load its rows in portions, so the row count is checked again
// at each step and more rows are fetched when it is reached. A key that is not found changes
// nothing.
void MasterDetailWindow::makeRowCurrent(const QVariant& itemKey)
{
    QTableView* view = ui->widgetTable->tableView();
    QAbstractItemModel* model = view->model();
    const QString wanted = itemKey.toString();
    for (int row = 0;; ++row) {
        if (row >= model->rowCount()) {
            if (!model->canFetchMore(QModelIndex()))
                return;
            model->fetchMore(QModelIndex());
            // A fetch that brought no rows ends the search; otherwise the index below would lie
            // outside the model.
            if (row >= model->rowCount())
                return;
        }
        if (model->index(row, 0).data().toString() == wanted) {
            view->selectRow(row);
            view->scrollTo(model->index(row, 0));
            return;
        }
    }
}

void MasterDetailWindow::on_buttonClear_clicked()
{
    // A record of NULLs: every editor empty, every relation box without a choice (a box that
    // kept the last owner would write it into the next new item).
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    ui->widgetRecord->setRecord(db.record(SampleDatabase::itemsTable()));
    // clear() drops the current index as well as the selection; clearSelection() would leave the
    // old row current.
    ui->widgetTable->tableView()->selectionModel()->clear();
    key = QVariant();
    ui->buttonSave->setEnabled(false);
    setStatus(tr("New item: fill in the form and press New."));
}

bool MasterDetailWindow::run(
    const QString& tag, const QString& statement, const QVariant& bound, QVariant* insertId)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(statement);
    // An invalid value means that the statement has no placeholder: the insert passes none, the
    // update its key.
    if (bound.isValid())
        query.addBindValue(bound);
    if (!query.exec()) {
        qDebug().noquote() << tag << statement;
        qDebug() << query.lastError();
        setStatus(tr("The database refused the change: %1").arg(query.lastError().text()));
        return false;
    }
    // An insert with RETURNING yields a row whose first column is the key. Without a result row
    // next() is false and the driver's last insert id is used.
    if (insertId)
        *insertId = query.next() ? query.value(0) : query.lastInsertId();
    return true;
}

void MasterDetailWindow::setStatus(const QString& text) { ui->labelStatus->setText(text); }

QString MasterDetailWindow::identifier(const QString& name) const
{
    return SQLDatabase::identifier(name, connectionName);
}
