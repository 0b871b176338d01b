#include "sql_table_widget.h"

#include "sql_database.h"
#include "sql_filter_edit.h"
#include "sql_item_delegate.h"
#include "sql_literal.h"
#include "sql_logging.h"
#include "sql_new_edit.h"
#include "sql_query_model.h"
#include "sql_script.h"
#include "sql_table_record.h"
#include "sql_uni_edit.h"
#include "ui_sql_table_widget.h"

#include <QActionGroup>
#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QTimerEvent>
#include <QVector>
#include <algorithm>
#include <set>

QString& SQLTableWidget::_dir = SQLDatabase::_dir;

namespace {

const int retryInterval = 1000;
const int minimumSectionWidth = 100;

} // namespace

// The table widget's state and the steps its public functions are made of.
class SQLTableWidgetPrivate {
public:
    explicit SQLTableWidgetPrivate(SQLTableWidget* owner);

    void installDelegate();
    bool handleViewKey(QKeyEvent* event);
    void handleViewportPress(QMouseEvent* event);
    bool handleHeaderRelease(QMouseEvent* event);
    bool handleHeaderClick(const QPoint& pos);
    void showColumnMenu(const QPoint& globalPos);
    void refreshAfterEdit(bool save_selection);
    void alignEditorLines();
    void passColumnsToEditors();
    void runAndRefresh(const QString& statement);
    void reportFailure(const QString& text);
    void clearFailure();
    void startRetry();
    void stopRetry();
    void replaceModel();
    bool setUpListedTable(const QSqlDatabase& db);
    void buildColumns(const QSqlDatabase& db);
    void buildEditors();
    void clearEditors();
    void fitLabels();
    void fitLabelsTo(int headerWidth);
    QString sqlName(const QString& name) const;
    int columnIndexOfSection(int section) const;
    bool inSelectList(int column) const;
    void fitEditorsToSection(int section, int width);
    void resizeColumnsToRows();
    void fetchRowsUpTo(int row);
    void restoreSelection(const QList<int>& rows, int currentRow, int currentColumn);
    QString sortColumn() const;
    QString generatedQuery();
    bool joinsOuter(const ColumnProperties& column, int index) const;
    QString outerJoins() const;
    void applyHeaderTexts();
    QString headerColumnName(int viewColumn) const;

    SQLTableWidget* const q;
    Ui_SQLTableWidget ui;
    QString tableName;
    QString query;
    QString customQuery;
    QStringList customColumnNames;
    SQLQueryModel* model = nullptr;
    QList<ColumnProperties> columns;
    QList<SQLNewEdit*> newEdits;
    QList<SQLFilterEdit*> filterEdits;
    QVector<int> columnMap;
    QMenu rowMenu;
    QMenu columnMenu;
    QMenu filterMenu;
    QElapsedTimer clickTime;
    QPoint headerPressPos;
    QActionGroup* filterGroup = nullptr;
    QLabel* messageLine = nullptr;
    SQLDatabase::Translations translations;
    SQLDatabase::Translations fixedTranslations;
    int timerId = 0;
    bool refreshEnabled = true;
    bool tableChecked = false;
    bool readOnly = false;
    bool showUnmatchedRows = false;
    bool resizePending = true;
    QString connectionName;
};

SQLTableWidgetPrivate::SQLTableWidgetPrivate(SQLTableWidget* owner)
    : q(owner)
    , connectionName(QLatin1String(QSqlDatabase::defaultConnection))
{
}

SQLTableWidget::SQLTableWidget(QWidget* parent)
    : QWidget(parent)
    , d(new SQLTableWidgetPrivate(this))
{
    Ui_SQLTableWidget* ui = &d->ui;
    ui->setupUi(this);
    d->filterGroup = new QActionGroup(this);
    // Below both pages: a failure shows even while the table is being waited for.
    d->messageLine = new QLabel(this);
    d->messageLine->setObjectName(QStringLiteral("labelMessage"));
    d->messageLine->setWordWrap(true);
    d->messageLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->messageLine->setStyleSheet(QStringLiteral("color: #b00020;"));
    d->messageLine->hide();
    layout()->addWidget(d->messageLine);

    QHeaderView* header = ui->view->horizontalHeader();
    ui->view->installEventFilter(this);
    ui->view->viewport()->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    ui->view->verticalHeader()->installEventFilter(this);
    ui->scrollAreaNew->installEventFilter(this);
    header->setSortIndicator(0, Qt::AscendingOrder);
    // The event filter decides what a click on a section is; a clickable header would also flip
    // the sort indicator on its own, on double clicks and near section borders.
    header->setSectionsClickable(false);

    d->installDelegate();
    ui->stackedWidget->setCurrentIndex(0);

    connect(header, &QHeaderView::sectionResized, this, &SQLTableWidget::header_sectionResized);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
        &SQLTableWidget::header_sortIndicatorChanged);
    connect(ui->view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        &SQLTableWidget::scrolled);

    QAction* remove = d->rowMenu.addAction(
        QIcon(QStringLiteral(":/icons/edit-delete.png")), tr("Remove selected"));
    connect(remove, &QAction::triggered, this, &SQLTableWidget::del_triggered);

    ui->actionFilter_AND->setChecked(true);
    d->filterGroup->addAction(ui->actionFilter_AND);
    d->filterGroup->addAction(ui->actionFilter_OR);
    connect(d->filterGroup, &QActionGroup::triggered, this, [this]() { updateTable(); });

    d->filterMenu.addAction(ui->actionFiltersClear);
    d->filterMenu.addSeparator();
    d->filterMenu.addAction(ui->actionFilter_AND);
    d->filterMenu.addAction(ui->actionFilter_OR);
    ui->buttonFilterConfig->setMenu(&d->filterMenu);
}

SQLTableWidget::~SQLTableWidget()
{
    // Events still arrive while the children are destroyed, after the form is gone.
    Ui_SQLTableWidget* ui = &d->ui;
    ui->view->removeEventFilter(this);
    ui->view->viewport()->removeEventFilter(this);
    ui->view->horizontalHeader()->viewport()->removeEventFilter(this);
    ui->view->verticalHeader()->removeEventFilter(this);
    ui->scrollAreaNew->removeEventFilter(this);
    d->stopRetry();
    delete d->model;
    d->model = nullptr;
}

void SQLTableWidgetPrivate::installDelegate()
{
    QAbstractItemDelegate* old = ui.view->itemDelegate();
    ui.view->setItemDelegate(new SQLItemDelegate(columns, columnMap, readOnly, connectionName, q));
    if (old && old->parent() == q)
        old->deleteLater();
}

void SQLTableWidgetPrivate::startRetry() { timerId = q->startTimer(retryInterval); }

void SQLTableWidgetPrivate::stopRetry()
{
    if (timerId != 0)
        q->killTimer(timerId);
    timerId = 0;
}

void SQLTableWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == d->timerId)
        setTableName(d->tableName);
    else
        QWidget::timerEvent(event);
}

void SQLTableWidget::setTableName(QString t)
{
    Ui_SQLTableWidget* ui = &d->ui;
    ui->labelEmpty->setText(tr("Table \"%1\" doesn`t exists!").arg(t));
    d->stopRetry();
    d->tableChecked = false;
    d->resizePending = true;
    d->tableName = t;

    QSqlDatabase db = QSqlDatabase::database(d->connectionName);
    if (!db.isOpen()) {
        qCDebug(lcSqlTable) << "[setTableName] Database in not opened!";
        ui->stackedWidget->setCurrentIndex(0);
        d->startRetry();
        return;
    }
    // The name comes from outside: no SQL may run with it before it is known to be a table.
    if (!SQLDatabase::hasTable(db, d->tableName)) {
        ui->stackedWidget->setCurrentIndex(0);
        d->startRetry();
        return;
    }
    // The model stays empty until the generated SELECT runs: a query for the columns alone
    // would only reset the view once more, and the editors take their widths from the header's
    // default until the rows size the sections.
    d->replaceModel();
    connect(ui->view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &SQLTableWidget::selectionChanged, Qt::UniqueConnection);
    // The table is listed: checked once, the list need not be read again.
    ui->stackedWidget->setCurrentIndex(d->setUpListedTable(db) ? 1 : 0);
    // The page is laid out now, while the model has no rows: every resize of the view measures
    // its row header, which takes the texts of up to 200 rows once the rows are there.
    ui->pageTable->layout()->activate();
    updateTable(false);
}

void SQLTableWidgetPrivate::replaceModel()
{
    // The view keeps neither its old model nor its old selection model alive; without this every
    // retry would leave both behind.
    SQLQueryModel* old = model;
    QItemSelectionModel* oldSelection = ui.view->selectionModel();
    model = new SQLQueryModel(tableName, columns, columnMap, connectionName, q);
    QObject::connect(model, &SQLQueryModel::updateTable, q,
        [this](bool save_selection) { refreshAfterEdit(save_selection); });
    QObject::connect(model, &SQLQueryModel::writeFailed, q,
        [this](const QString& text) { reportFailure(text); });
    ui.view->setModel(model);
    // Later, not at once: the old model may be the sender of the signal that got us here.
    if (oldSelection)
        oldSelection->deleteLater();
    if (old)
        old->deleteLater();
}

bool SQLTableWidget::checkTable()
{
    d->tableChecked = false;
    QSqlDatabase db = QSqlDatabase::database(d->connectionName);
    if (!db.isValid())
        return false;
    if (!SQLDatabase::hasTable(db, d->tableName)) {
        d->startRetry();
        return false;
    }
    return d->setUpListedTable(db);
}

bool SQLTableWidgetPrivate::setUpListedTable(const QSqlDatabase& db)
{
    tableChecked = false;
    buildColumns(db);
    // A name that differs only in letter case is listed, yet has no readable columns on a server
    // that tells cases apart: it is waited for like a missing table.
    if (columns.isEmpty()) {
        startRetry();
        return false;
    }
    tableChecked = true;

    fitLabels();
    const int lineHeight = QLineEdit().sizeHint().height() + 2;
    ui.scrollAreaNew->setFixedHeight(lineHeight);
    ui.scrollAreaFilter->setFixedHeight(lineHeight);

    clearEditors();
    buildEditors();
    return true;
}

void SQLTableWidgetPrivate::buildColumns(const QSqlDatabase& db)
{
    columns = ColumnProperties::fromTable(db, tableName);
    // Until the first generated SELECT the view shows every column in table order.
    columnMap.clear();
    for (int i = 1; i < columns.size(); ++i)
        columnMap.append(i);
}

void SQLTableWidgetPrivate::clearEditors()
{
    qDeleteAll(newEdits);
    newEdits.clear();
    qDeleteAll(filterEdits);
    filterEdits.clear();
}

void SQLTableWidgetPrivate::buildEditors()
{
    const QHeaderView* header = ui.view->horizontalHeader();
    const auto sectionWidth = [header](int section) {
        return section < header->count() ? header->sectionSize(section)
                                         : header->defaultSectionSize();
    };
    for (int i = 0; i < columns.size(); ++i) {
        auto* edit = new SQLNewEdit(columns.at(i), connectionName);
        edit->setFixedWidth(sectionWidth(i));
        newEdits.append(edit);
        ui.layoutNew->insertWidget(i, edit);
    }
    for (int j = 0; j < columns.size(); ++j) {
        auto* edit = new SQLFilterEdit(columns.at(j), connectionName);
        edit->setFixedWidth(sectionWidth(j));
        filterEdits.append(edit);
        ui.layoutFilter->insertWidget(j, edit);
        QObject::connect(edit, &SQLFilterEdit::filterChanged, q, [this]() { q->updateTable(); });
    }
}

void SQLTableWidgetPrivate::fitLabels()
{
    fitLabelsTo(ui.view->verticalHeader()->sizeHint().width());
}

void SQLTableWidgetPrivate::fitLabelsTo(int headerWidth)
{
    const int width = qMax(16, headerWidth + 2);
    ui.labelNew->setFixedWidth(width);
    ui.labelFilter->setFixedWidth(width);
}

bool SQLTableWidget::eventFilter(QObject* watched, QEvent* event)
{
    QTableView* view = d->ui.view;
    switch (event->type()) {
    case QEvent::Resize:
        // The view gives its row header the width of the header's size hint, so that the labels
        // stay above the row numbers as rows with longer numbers are fetched.
        if (watched == view->verticalHeader())
            d->fitLabelsTo(static_cast<QResizeEvent*>(event)->size().width());
        else if (watched == view->viewport() || watched == d->ui.scrollAreaNew)
            d->alignEditorLines();
        break;
    case QEvent::KeyPress:
        if (watched == view && d->handleViewKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        if (watched == view->viewport())
            d->handleViewportPress(static_cast<QMouseEvent*>(event));
        else if (watched == view->horizontalHeader()->viewport())
            d->headerPressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == view->horizontalHeader()->viewport()
            && d->handleHeaderRelease(static_cast<QMouseEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool SQLTableWidgetPrivate::handleViewKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Home && event->key() != Qt::Key_End)
        return false;
    const int rows = ui.view->verticalHeader()->count();
    // An empty table has no row to select; the key is still the table's own.
    if (rows > 0)
        ui.view->selectRow(event->key() == Qt::Key_Home ? 0 : rows - 1);
    return true;
}

void SQLTableWidgetPrivate::handleViewportPress(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && !readOnly)
        rowMenu.popup(event->globalPosition().toPoint());
}

bool SQLTableWidgetPrivate::handleHeaderRelease(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A drag moved or resized a section: that is no click.
    if ((pos - headerPressPos).manhattanLength() > QApplication::startDragDistance())
        return true;
    if (event->button() == Qt::LeftButton)
        return handleHeaderClick(pos);
    if (event->button() == Qt::RightButton) {
        showColumnMenu(event->globalPosition().toPoint());
        return true;
    }
    return false;
}

bool SQLTableWidgetPrivate::handleHeaderClick(const QPoint& pos)
{
    QHeaderView* header = ui.view->horizontalHeader();
    const int section = header->logicalIndexAt(pos);
    // Near a border the press may have been the start of a resize, not a click on a section.
    const bool inside = section >= 0 && header->logicalIndexAt(pos.x() - 3) == section
        && header->logicalIndexAt(pos.x() + 3) == section;
    const bool afterDoubleClick
        = !clickTime.isValid() || clickTime.elapsed() > QApplication::doubleClickInterval();
    clickTime.start();
    if (!inside || !afterDoubleClick)
        return false;
    const bool wasAscending = header->sortIndicatorSection() == section
        && header->sortIndicatorOrder() == Qt::AscendingOrder;
    header->setSortIndicator(section, wasAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
    return true;
}

void SQLTableWidgetPrivate::showColumnMenu(const QPoint& globalPos)
{
    columnMenu.clear();
    for (int i = 0; i < columns.size(); ++i) {
        const QPair<QString, QString> texts = q->trColumn(columns.at(i).name);
        QAction* action = columnMenu.addAction(texts.first);
        action->setToolTip(texts.second);
        action->setCheckable(true);
        action->setChecked(columns.at(i).visible);
        action->setData(i);
        QObject::connect(action, &QAction::triggered, q, &SQLTableWidget::column_triggered);
    }
    columnMenu.setToolTipsVisible(true);
    columnMenu.popup(globalPos);
}

void SQLTableWidgetPrivate::refreshAfterEdit(bool save_selection)
{
    // A cell edit is committed while its editor is still open: a refresh now would reset the
    // model under the editor, and the view could no longer close it.
    const auto* delegate = qobject_cast<const SQLItemDelegate*>(ui.view->itemDelegate());
    if (delegate && delegate->isCommitting()) {
        QTimer::singleShot(0, q, [this, save_selection]() { q->updateTable(save_selection); });
        return;
    }
    q->updateTable(save_selection);
}

void SQLTableWidgetPrivate::alignEditorLines()
{
    // The editor lines are as wide as the view with its vertical scroll bar: they reach as far to
    // the right as the view's columns only when their contents are wider by the difference.
    const int extra = qMax(0, ui.scrollAreaNew->viewport()->width() - ui.view->viewport()->width());
    ui.layoutNew->setContentsMargins(0, 0, extra, 0);
    ui.layoutFilter->setContentsMargins(0, 0, extra, 0);
}

QString SQLTableWidgetPrivate::sqlName(const QString& name) const
{
    return SQLDatabase::identifier(name, connectionName);
}

int SQLTableWidgetPrivate::columnIndexOfSection(int section) const
{
    return SQLQueryModel::columnIndex(columns, columnMap, section);
}

bool SQLTableWidgetPrivate::inSelectList(int column) const
{
    // The first column carries the key that edits and removals need, so it is never left out.
    const ColumnProperties& record = columns.at(column);
    return column == 0 || record.visible || record.primaryKey;
}

QString SQLTableWidget::columnNames()
{
    const QList<ColumnProperties>& columns = d->columns;
    d->columnMap.clear();
    QStringList expressions;
    for (int a = 0; a < columns.size(); ++a) {
        const bool visible = columns.at(a).visible;
        if (a < d->newEdits.size())
            d->newEdits.at(a)->setVisible(visible);
        if (a < d->filterEdits.size())
            d->filterEdits.at(a)->setVisible(visible);
        if (!d->inSelectList(a))
            continue;
        expressions.append(columns.at(a).fullName(d->connectionName));
        if (a >= 1)
            d->columnMap.append(a);
    }
    return expressions.join(QLatin1Char(','));
}

QString SQLTableWidget::tableNames() const
{
    QString text = d->sqlName(d->tableName);
    QSet<QString> added;
    for (int a = 0; a < d->columns.size(); ++a) {
        const ColumnProperties& column = d->columns.at(a);
        if (!d->inSelectList(a) || !column.hasRelation() || column.relationTable.isEmpty()
            || added.contains(column.relationTable))
            continue;
        added.insert(column.relationTable);
        text += QLatin1Char(',') + d->sqlName(column.relationTable);
    }
    return text;
}

QString SQLTableWidget::columnRelations() const
{
    QStringList conditions;
    for (int a = 0; a < d->columns.size(); ++a) {
        const ColumnProperties& column = d->columns.at(a);
        if (!d->inSelectList(a) || !column.hasRelation())
            continue;
        const QString key = column.relationTable.isEmpty()
            ? d->sqlName(column.relationKey)
            : d->sqlName(column.relationTable) + QLatin1Char('.') + d->sqlName(column.relationKey);
        conditions.append(d->sqlName(d->tableName) + QLatin1Char('.') + d->sqlName(column.name)
            + QLatin1Char('=') + key);
    }
    if (conditions.isEmpty())
        return QString();
    return QLatin1Char('(') + conditions.join(QLatin1String(" AND ")) + QLatin1Char(')');
}

QString SQLTableWidget::columnFilters() const
{
    const QString joiner
        = d->ui.actionFilter_AND->isChecked() ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    QStringList conditions;
    for (int i = 0; i < d->filterEdits.size() && i < d->columns.size(); ++i) {
        const SQLFilterEdit* edit = d->filterEdits.at(i);
        if (!d->columns.at(i).visible || !edit->isVisibleTo(d->ui.pageTable))
            continue;
        const QString condition = edit->filter();
        if (!condition.isEmpty())
            conditions.append(condition);
    }
    if (conditions.isEmpty())
        return QString();
    return QLatin1Char('(') + conditions.join(joiner) + QLatin1Char(')');
}

QString SQLTableWidgetPrivate::sortColumn() const
{
    const int section = ui.view->horizontalHeader()->sortIndicatorSection();
    return columns.at(columnIndexOfSection(section)).fullName(connectionName);
}

QString SQLTableWidgetPrivate::generatedQuery()
{
    const bool descending
        = ui.view->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    // The sort section is read through the map of the view that the user clicked.
    const QString sort
        = sortColumn() + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    const QString select = q->columnNames();
    const QString tables = showUnmatchedRows ? sqlName(tableName) + outerJoins() : q->tableNames();
    const QString relations = showUnmatchedRows ? QString() : q->columnRelations();
    const QString filters = q->columnFilters();

    QString text = QLatin1String("SELECT ") + select + QLatin1String(" FROM ") + tables;
    if (!relations.isEmpty() || !filters.isEmpty())
        text += QLatin1String(" WHERE ");
    text += relations;
    if (!relations.isEmpty() && !filters.isEmpty())
        text += QLatin1String(" AND ");
    text += filters;
    text += QLatin1String(" ORDER BY ") + sort + QLatin1Char(';');
    return text;
}

bool SQLTableWidgetPrivate::joinsOuter(const ColumnProperties& column, int index) const
{
    return inSelectList(index) && column.hasRelation() && !column.relationTable.isEmpty();
}

// One LEFT OUTER JOIN per related table, on the conditions of all its relations: a row without
// a match keeps its place with NULL in the related columns.
QString SQLTableWidgetPrivate::outerJoins() const
{
    QStringList tables;
    QMap<QString, QStringList> conditions;
    for (int a = 0; a < columns.size(); ++a) {
        const ColumnProperties& column = columns.at(a);
        if (!joinsOuter(column, a))
            continue;
        if (!conditions.contains(column.relationTable))
            tables.append(column.relationTable);
        conditions[column.relationTable].append(sqlName(tableName) + QLatin1Char('.')
            + sqlName(column.name) + QLatin1Char('=') + sqlName(column.relationTable)
            + QLatin1Char('.') + sqlName(column.relationKey));
    }
    QString text;
    for (const QString& table : std::as_const(tables)) {
        text += QLatin1String(" LEFT OUTER JOIN ") + sqlName(table) + QLatin1String(" ON ")
            + conditions.value(table).join(QLatin1String(" AND "));
    }
    return text;
}

void SQLTableWidget::updateTable(bool save_selection)
{
    if (!d->refreshEnabled || !d->tableChecked || !d->model || d->columns.isEmpty())
        return;
    QTableView* view = d->ui.view;
    const int scroll = view->verticalScrollBar()->value();
    int currentRow = -1;
    int currentColumn = -1;
    QList<int> selectedRows;
    if (save_selection && view->selectionModel()) {
        const QModelIndex current = view->selectionModel()->currentIndex();
        currentRow = current.row();
        currentColumn = current.column();
        for (const QModelIndex& index : view->selectionModel()->selectedRows(0))
            selectedRows.append(index.row());
    }

    d->query = d->customQuery.isEmpty() ? d->generatedQuery() : d->customQuery;
    d->model->setExactQuery(d->query, QSqlDatabase::database(d->connectionName));
    const QSqlError failure = d->model->lastError();
    if (failure.isValid()) {
        qCDebug(lcSqlTable) << "[SELECT]" << d->query << "Error:" << failure;
        d->reportFailure(failure.text());
    } else {
        d->clearFailure();
    }

    // The titles first: a section is measured with the title it shows, and new titles after the
    // layout would lay the view out, and paint it, once more.
    d->applyHeaderTexts();
    if (d->resizePending)
        d->resizeColumnsToRows();

    int lastNeededRow
        = (scroll + view->viewport()->height()) / view->verticalHeader()->defaultSectionSize() + 1;
    for (int row : std::as_const(selectedRows))
        lastNeededRow = qMax(lastNeededRow, row);
    lastNeededRow = qMax(lastNeededRow, currentRow);
    d->fetchRowsUpTo(lastNeededRow);
    // A shown view is laid out now, before its first paint, in place of the view's own delayed
    // layout, which would come after that paint and paint the rows a second time. A scroll
    // position or a selection to put back needs the rows laid out as well. A hidden view keeps
    // the delayed layout: callers that set several things up in a row lay it out once. The labels
    // follow the row header whenever a layout sizes it (eventFilter).
    if (view->isVisible() || scroll > 0 || save_selection)
        view->doItemsLayout();
    d->ui.layoutNew->invalidate();
    view->verticalScrollBar()->setValue(scroll);

    if (save_selection) {
        d->restoreSelection(selectedRows, currentRow, currentColumn);
        // Making the current cell current again scrolls it into view; the user's position wins.
        view->verticalScrollBar()->setValue(scroll);
    }
}

void SQLTableWidgetPrivate::resizeColumnsToRows()
{
    QTableView* view = ui.view;
    QHeaderView* header = view->horizontalHeader();
    // The widths follow the rows a user sees first: measuring the text of every fetched row
    // costs more than the whole query on a large table.
    const int shownRows
        = view->viewport()->height() / view->verticalHeader()->defaultSectionSize() + 1;
    header->setResizeContentsPrecision(qBound(1, shownRows, 1000));
    // The widths of resizeColumnsToContents, each section resized once: every resize also
    // resizes the section's two editors and relays their lines.
    const QAbstractItemView* measured = view;
    // The view repaints every resized column on a timer of its own, which would come after the
    // first paint of the rows. The view was reset before and updateTable lays it out after this:
    // it is painted whole anyway.
    const bool viewTold = QObject::disconnect(
        header, SIGNAL(sectionResized(int, int, int)), view, SLOT(columnResized(int, int, int)));
    for (int i = 0; i < header->count(); ++i) {
        int width = header->sectionSize(i);
        if (!header->isSectionHidden(i)) {
            const int contents = qMax(measured->sizeHintForColumn(i), header->sectionSizeHint(i));
            width = qBound(header->minimumSectionSize(), contents, header->maximumSectionSize());
        }
        header->resizeSection(i, qMax(width, minimumSectionWidth));
    }
    if (viewTold)
        QObject::connect(header, SIGNAL(sectionResized(int, int, int)), view,
            SLOT(columnResized(int, int, int)));
    resizePending = false;
}

void SQLTableWidgetPrivate::fetchRowsUpTo(int row)
{
    // The model fetches on demand; rows that the view showed before must be there again before
    // the scroll position and the selection can be put back.
    while (model->rowCount() <= row && model->canFetchMore())
        model->fetchMore();
}

void SQLTableWidgetPrivate::restoreSelection(
    const QList<int>& rows, int currentRow, int currentColumn)
{
    QItemSelectionModel* selection = ui.view->selectionModel();
    // Runs of neighbouring rows become one range each: a selection of many rows stays one call.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QItemSelection ranges;
    const int lastColumn = qMax(0, model->columnCount() - 1);
    for (int i = 0; i < sorted.size();) {
        int end = i;
        while (end + 1 < sorted.size() && sorted.at(end + 1) <= sorted.at(end) + 1)
            ++end;
        const int first = sorted.at(i);
        const int last = qMin(sorted.at(end), model->rowCount() - 1);
        if (first <= last)
            ranges.select(model->index(first, 0), model->index(last, lastColumn));
        i = end + 1;
    }
    selection->select(ranges, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (currentRow >= 0 && currentRow < model->rowCount())
        selection->setCurrentIndex(
            model->index(currentRow, qMax(0, currentColumn)), QItemSelectionModel::Select);
    ui.view->setFocus();
}

QString SQLTableWidgetPrivate::headerColumnName(int viewColumn) const
{
    if (customQuery.isEmpty())
        return columns.at(columnIndexOfSection(viewColumn)).name;
    // Columns beyond the custom names show their field names, never a header left over from an
    // earlier query.
    if (viewColumn < customColumnNames.size())
        return customColumnNames.at(viewColumn);
    return model->record().fieldName(viewColumn);
}

void SQLTableWidgetPrivate::applyHeaderTexts()
{
    for (int i = 0; i < model->columnCount(); ++i) {
        const QPair<QString, QString> texts = q->trColumn(headerColumnName(i));
        model->setHeaderData(i, Qt::Horizontal, texts.first, Qt::DisplayRole);
        model->setHeaderData(i, Qt::Horizontal, texts.second, Qt::ToolTipRole);
    }
}

QPair<QString, QString> SQLTableWidget::trColumn(const QString& name) const
{
    const auto fixed = d->fixedTranslations.constFind(name);
    if (fixed != d->fixedTranslations.constEnd() && !fixed->first.isEmpty())
        return *fixed;
    const auto loaded = d->translations.constFind(name);
    if (loaded != d->translations.constEnd() && !loaded->first.isEmpty())
        return *loaded;
    return qMakePair(name, QString());
}

bool SQLTableWidget::addRelation(
    const QString& column, const QString& table, const QString& key, const QString& display)
{
    const auto found = std::find_if(d->columns.begin(), d->columns.end(),
        [&column](const ColumnProperties& record) { return record.name == column; });
    if (found == d->columns.end())
        return false;
    found->relationTable = table;
    found->relationKey = key;
    found->relationDisplay = display;
    found->relationDisplayType
        = ColumnProperties::typeFromString(getColumnType(table, display).toLower());
    found->relationValues = SQLDatabase::getColumnValues(table, key, display, d->connectionName);
    d->passColumnsToEditors();
    updateTable(false);
    return true;
}

void SQLTableWidgetPrivate::passColumnsToEditors()
{
    for (int i = 0; i < newEdits.size() && i < columns.size(); ++i)
        newEdits.at(i)->setProp(columns.at(i));
    for (int i = 0; i < filterEdits.size() && i < columns.size(); ++i)
        filterEdits.at(i)->setProp(columns.at(i));
}

void SQLTableWidget::addTranslation(const QString& file)
{
    SQLDatabase::readTranslations(file, &d->translations);
}

void SQLTableWidget::addFixedColumnTranslation(
    const QString& column, const QString& text, const QString& tooltip)
{
    d->fixedTranslations.insert(column, qMakePair(text, tooltip));
    updateTable(false);
}

void SQLTableWidget::setTableVisible(bool on) { d->ui.stackedWidget->setCurrentIndex(on ? 1 : 0); }

void SQLTableWidget::setCustomQuery(const QString& query)
{
    d->customQuery = query;
    updateTable(false);
}

void SQLTableWidget::setCustomColumnNames(const QStringList& names)
{
    d->customColumnNames = names;
}

QTableView* SQLTableWidget::tableView() const { return d->ui.view; }

QSqlRecord SQLTableWidget::currentRecord() const
{
    if (!d->model)
        return QSqlRecord();
    return d->model->record(d->ui.view->currentIndex().row());
}

void SQLTableWidget::on_view_clicked(QModelIndex index)
{
    emit rowClicked(index.row());
    emit recordClicked(d->model ? d->model->record(index.row()) : QSqlRecord());
}

QString SQLTableWidget::getTableName() const { return d->tableName; }

QString SQLTableWidget::getConnectionName() const { return d->connectionName; }

bool SQLTableWidget::isReadOnly() const { return d->readOnly; }

bool SQLTableWidget::showUnmatchedRows() const { return d->showUnmatchedRows; }

void SQLTableWidget::setShowUnmatchedRows(bool on)
{
    if (on == d->showUnmatchedRows)
        return;
    d->showUnmatchedRows = on;
    updateTable(false);
}

void SQLTableWidget::setConnectionName(QString conn_name)
{
    const bool changed = conn_name != d->connectionName;
    d->connectionName = conn_name;
    d->installDelegate();
    // A form sets its properties in declaration order, the table name first: that table was
    // looked for on the connection before, and the rows shown must not depend on the order.
    if (changed && !d->tableName.isEmpty())
        setTableName(d->tableName);
}

bool SQLTableWidget::lineNewVisible() const
{
    return d->ui.widgetNew->isVisibleTo(d->ui.pageTable);
}

bool SQLTableWidget::lineFilterVisible() const
{
    return d->ui.widgetFilter->isVisibleTo(d->ui.pageTable);
}

void SQLTableWidget::setLineNewVisible(bool on)
{
    d->ui.widgetNew->setVisible(on);
    d->ui.buttonAdd->setVisible(on);
}

void SQLTableWidget::setLineFilterVisible(bool on)
{
    const bool changed = on != lineFilterVisible();
    d->ui.widgetFilter->setVisible(on);
    d->ui.buttonFilterConfig->setVisible(on);
    // Hidden filter editors give no condition: the rows shown must follow at once.
    if (changed)
        updateTable(false);
}

void SQLTableWidget::setReadOnly(bool yes)
{
    d->readOnly = yes;
    d->ui.scrollAreaNew->setEnabled(!yes);
    d->ui.buttonAdd->setEnabled(!yes);
}

void SQLTableWidget::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= d->columns.size())
        return;
    d->columns[column].visible = visible;
    QHeaderView* header = d->ui.view->horizontalHeader();
    if (column == 0) {
        d->ui.view->setColumnHidden(0, !visible);
        if (visible)
            header->resizeSection(0, header->defaultSectionSize());
    }
    updateTable(false);
    for (int j = 0; j < header->count(); ++j)
        d->fitEditorsToSection(j, header->sectionSize(j));
}

void SQLTableWidgetPrivate::fitEditorsToSection(int section, int width)
{
    if (section > columnMap.size())
        return;
    const int index = columnIndexOfSection(section);
    if (index >= 0 && index < newEdits.size())
        newEdits.at(index)->setFixedWidth(width);
    if (index >= 0 && index < filterEdits.size())
        filterEdits.at(index)->setFixedWidth(width);
}

void SQLTableWidget::header_sectionResized(int logicalIndex, int, int newSize)
{
    d->fitEditorsToSection(logicalIndex, newSize);
}

void SQLTableWidget::header_sortIndicatorChanged(int, Qt::SortOrder) { updateTable(false); }

void SQLTableWidget::scrolled(int value)
{
    d->ui.scrollAreaNew->horizontalScrollBar()->setValue(value);
    d->ui.scrollAreaFilter->horizontalScrollBar()->setValue(value);
}

void SQLTableWidget::on_actionFiltersClear_triggered()
{
    // One refresh for all editors instead of one per cleared editor.
    d->refreshEnabled = false;
    for (SQLFilterEdit* edit : std::as_const(d->filterEdits))
        edit->clear();
    d->refreshEnabled = true;
    updateTable(false);
}

void SQLTableWidget::on_buttonAdd_clicked()
{
    QStringList names;
    QStringList values;
    for (int i = 0; i < d->newEdits.size() && i < d->columns.size(); ++i) {
        // An editor's own starting value (0, today) is no value the user gave.
        if (!d->newEdits.at(i)->isIncluded())
            continue;
        const QString value = d->newEdits.at(i)->valueEdit()->value(true);
        if (value.isEmpty())
            continue;
        names.append(d->sqlName(d->columns.at(i).name));
        values.append(value);
    }
    if (names.isEmpty()) {
        qCDebug(lcSqlTable) << "[INSERT] Nothing added: no column of the new record has a value";
        return;
    }
    const QString statement = QLatin1String("INSERT INTO ") + d->sqlName(d->tableName)
        + QLatin1String(" (") + names.join(QLatin1Char(',')) + QLatin1String(") VALUES (")
        + values.join(QLatin1Char(',')) + QLatin1String(");");
    d->runAndRefresh(statement);
}

void SQLTableWidget::del_triggered()
{
    QItemSelectionModel* selection = d->ui.view->selectionModel();
    if (!d->model || d->columns.isEmpty() || !selection)
        return;
    std::set<qlonglong> keys;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        bool isInteger = false;
        const qlonglong key
            = d->model->index(index.row(), 0).data(Qt::DisplayRole).toLongLong(&isInteger);
        // A key that is no integer is skipped: converting it would name another row.
        if (isInteger)
            keys.insert(key);
    }
    if (keys.empty())
        return;
    QStringList list;
    for (qlonglong key : keys)
        list.append(QString::number(key));
    const QString table = d->sqlName(d->tableName);
    const QString condition = QLatin1String(" WHERE ") + d->sqlName(d->columns.first().name)
        + QLatin1String(" IN (") + list.join(QLatin1Char(',')) + QLatin1Char(')');
    // A first column that is not unique would take rows along that nobody selected.
    QSqlQuery count(QSqlDatabase::database(d->connectionName));
    if (count.exec(QLatin1String("SELECT COUNT(*) FROM ") + table + condition) && count.next()
        && count.value(0).toLongLong() != qlonglong(keys.size())) {
        qCDebug(lcSqlTable) << "[DELETE] Not removed:" << keys.size() << "keys name"
                            << count.value(0).toLongLong() << "rows";
        d->reportFailure(tr("Not removed: the keys of the selected rows name %n rows", nullptr,
            int(count.value(0).toLongLong())));
        return;
    }
    d->runAndRefresh(QLatin1String("DELETE FROM ") + table + condition + QLatin1Char(';'));
}

void SQLTableWidgetPrivate::runAndRefresh(const QString& statement)
{
    QSqlQuery run(QSqlDatabase::database(connectionName));
    if (run.exec(statement)) {
        clearFailure();
        q->updateTable(false);
        return;
    }
    qCDebug(lcSqlTable) << statement << run.lastError();
    reportFailure(run.lastError().text());
}

void SQLTableWidgetPrivate::reportFailure(const QString& text)
{
    messageLine->setText(text);
    messageLine->setToolTip(text);
    messageLine->show();
    emit q->errorOccurred(text);
}

void SQLTableWidgetPrivate::clearFailure()
{
    messageLine->clear();
    messageLine->hide();
}

void SQLTableWidget::column_triggered(bool on)
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        setColumnVisible(action->data().toInt(), on);
}

QString SQLTableWidget::getColumnType(const QString& table, const QString& column) const
{
    const QSqlRecord record
        = SQLTableRecord::fields(QSqlDatabase::database(d->connectionName, true), table);
    // QSqlRecord::indexOf ignores letter case; the column must match exactly.
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i) == column)
            return ColumnProperties::fieldTypeName(record.field(i));
    }
    return QString();
}

QStringList SQLTableWidget::getTableColumns(const QString& table) const
{
    const QSqlRecord record
        = SQLTableRecord::fields(QSqlDatabase::database(d->connectionName, true), table);
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

ColumnProperties::RelationValues SQLTableWidget::getColumnValues(
    const QString& table, const QString& key, const QString& display, const QString& connectionName)
{
    return SQLDatabase::getColumnValues(table, key, display, connectionName);
}

bool SQLTableWidget::connectToDatabase(const QString& configFile, const QString& connectionName)
{
    return SQLDatabase::connectToDatabase(configFile, connectionName);
}

bool SQLTableWidget::executeScript(
    const QString& script, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return SQLDatabase::executeScript(script, db, ignoreErrors, fixAutoIncrement);
}

bool SQLTableWidget::executeScriptFile(
    const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return SQLDatabase::executeScriptFile(file, db, ignoreErrors, fixAutoIncrement);
}

QString SQLTableWidget::preprocessScript(QString script)
{
    return SQLDatabase::preprocessScript(script);
}
