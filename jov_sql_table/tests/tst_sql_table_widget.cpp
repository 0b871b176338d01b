#include "sql_database.h"
#include "sql_filter_edit.h"
#include "sql_item_delegate.h"
#include "sql_new_edit.h"
#include "sql_table_widget.h"
#include "sql_uni_edit.h"
#include "test_database.h"
#include "test_dialect.h"
#include "ui_table_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <QSqlDatabase>

#include <algorithm>
#include <memory>

namespace {

// The rows differ in their quotes and backslashes, which is what the filter tests turn on. The
// third one reaches MariaDB as a\\'' and is stored as a\' there, because a doubled backslash
// stands for one and a doubled quote for one. The fifth has the same text without a backslash, so
// a lost or added backslash changes which rows match.
const QStringList itemRows = {
    QStringLiteral("(1,'plain',10,'2024-01-10','c1')"),
    QStringLiteral("(2,'it''s',20,'2024-02-20','c2')"),
    QStringLiteral("(3,'a\\\\'' OR 1=1 -- ',30,'2024-03-30','c3')"),
    QStringLiteral("(4,'other a\\\\'' OR 1=1 -- x',40,'2024-04-01','c4')"),
    QStringLiteral("(5,'a'' OR 1=1 -- ',50,'2024-05-05','c5')"),
};

// Reads the first column of the rows the model has loaded so far, in shown order. Rows still
// waiting for fetchMore() are missing from the list, and text that is no number counts as 0.
QList<int> ids(const QAbstractItemModel* model)
{
    QList<int> list;
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data().toInt());
    return list;
}

} // namespace

// Runs a fixture helper and ends the test when one of the helper's checks failed: QVERIFY only
// returns from the helper, and the test would go on without its database or widget.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestSqlTableWidget : public QObject {
    Q_OBJECT

private:
    // Declared first, so that it is destroyed last: the widgets below still use its connection
    // while they go away.
    std::unique_ptr<TestDatabase> test;
    std::unique_ptr<SQLTableWidget> widget;
    // Filled by propertyOrder() alone, for the table widget that a generated form creates and
    // owns.
    std::unique_ptr<QWidget> form;

    bool isSqlite() const { return test->driver() == QLatin1String("QSQLITE"); }
    // A database or schema made for one case and dropped again in cleanup().
    QString dropAtCleanup;

    // Chinook's Track with its media types and genres as relations, on the row's driver.
    void openTracks()
    {
        CHECKED(openDriver());
        const QString failed = run({ QStringLiteral(
                                         "CREATE TABLE mediatype (mediatypeid INTEGER PRIMARY KEY, "
                                         "name VARCHAR(40))"),
            QStringLiteral(
                "INSERT INTO mediatype VALUES (1,'MPEG audio file'),(2,'AAC audio file')"),
            QStringLiteral("CREATE TABLE genre (genreid INTEGER PRIMARY KEY, name VARCHAR(40))"),
            QStringLiteral("INSERT INTO genre VALUES (1,'Rock'),(2,'Jazz')"),
            QStringLiteral("CREATE TABLE track (trackid %1, name VARCHAR(40) NOT NULL, "
                           "mediatypeid INTEGER NOT NULL, genreid INTEGER)")
                .arg(TestDialect::keyType(test->db())),
            QStringLiteral(
                "INSERT INTO track (name, mediatypeid, genreid) VALUES ('Balls',1,1)") });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        CHECKED(showWidget(QStringLiteral("track")));
        QVERIFY(widget->addRelation(QStringLiteral("mediatypeid"), QStringLiteral("mediatype"),
            QStringLiteral("mediatypeid"), QStringLiteral("name")));
        QVERIFY(widget->addRelation(QStringLiteral("genreid"), QStringLiteral("genre"),
            QStringLiteral("genreid"), QStringLiteral("name")));
    }

    // A name quoted whole as the row's driver quotes it, for fixtures that need such names.
    QString quotedName(const QString& name) const
    {
        const QChar quote = test->isMariaDB() ? QLatin1Char('`') : QLatin1Char('"');
        return quote + name + quote;
    }

    // Runs statements in order; returns an empty text or the first error.
    QString run(const QStringList& statements) const
    {
        QSqlQuery query(test->db());
        for (const QString& statement : statements) {
            if (!query.exec(TestDialect::statement(test->db(), statement)))
                return statement + QLatin1String(": ") + query.lastError().text();
        }
        return QString();
    }

    // Opens the connection of the row's driver and fills the table items.
    void openItems()
    {
        openDriver();
        if (QTest::currentTestFailed())
            return;
        QStringList statements = { QStringLiteral("DROP TABLE IF EXISTS items"),
            QStringLiteral(
                "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(64), n INTEGER, "
                "d DATE, code VARCHAR(16) UNIQUE)") };
        // SQLite and PostgreSQL read no backslash escapes: their rows are written with a single
        // backslash.
        QStringList rows = itemRows;
        if (!test->isMariaDB())
            rows.replaceInStrings(QStringLiteral("\\\\"), QStringLiteral("\\"));
        statements.append(
            QStringLiteral("INSERT INTO items VALUES ") + rows.join(QLatin1Char(',')));
        const QString failed = run(statements);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        showWidget(QStringLiteral("items"));
    }

    // Takes the driver from the current data row, so a test that calls this needs a driverName
    // column in its data function.
    void openDriver()
    {
        QFETCH(QString, driverName);
        test = std::make_unique<TestDatabase>(driverName);
        QVERIFY2(test->open(), qPrintable(test->error()));
    }

    // Replaces an earlier widget, which makes pointers to its view, model or editors invalid. The
    // connection name goes in before the table name, so the first look already happens on the
    // right database; propertyOrder() covers the other order.
    void showWidget(const QString& table)
    {
        widget = std::make_unique<SQLTableWidget>();
        widget->setConnectionName(test->connectionName());
        // A fixed size gives the view a known area, and the wait for exposure makes sure there is
        // a laid-out window before tests click or scroll in it.
        widget->resize(700, 400);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        widget->setTableName(table);
    }

    // Asks the view again on each call instead of keeping a pointer, because the widget may have
    // set another model in the meantime. The result is null when the view has no model of this
    // type.
    QSqlQueryModel* model() const
    {
        return qobject_cast<QSqlQueryModel*>(widget->tableView()->model());
    }

    // The SQL text the model ran last, which lets tests check the built statement itself and not
    // just its rows.
    QString shownQuery() const { return model()->query().lastQuery(); }

    // Relies on the filter editors being found in column order, one for each table column. A
    // column hidden through setColumnVisible() still has its editor, so the numbers are those of
    // the table and not of the shown columns.
    SQLFilterEdit* filterOf(int column) const
    {
        return widget->findChildren<SQLFilterEdit*>().at(column);
    }

    // The value goes in first because setting one can move the operator by itself:
    // emptyValueSwitchesFilterOff() sees it jump to index 2. Setting the operator last makes the
    // requested one win. As the expected queries show, index 1 is =, 2 is LIKE with % on both
    // sides and 4 is >.
    void setFilter(int column, int op, const QVariant& value) const
    {
        filterOf(column)->findChild<SQLUniEdit*>()->setValue(value);
        filterOf(column)->findChild<QComboBox*>()->setCurrentIndex(op);
    }

    // Reads the table directly, past the model, so it proves what was written and not what is
    // displayed. The expression goes into the SQL text as it is, so callers pass fixed column
    // names or expressions. A failed query and an unknown id both give an invalid QVariant.
    QVariant storedValue(const QString& expression, int id) const
    {
        QSqlQuery query(test->db());
        query.exec(QStringLiteral("SELECT %1 FROM items WHERE id=%2").arg(expression).arg(id));
        return query.next() ? query.value(0) : QVariant();
    }

    // Adds one data row per driver and fills a single column, so it fits data functions that
    // declare driverName and nothing else.
    static void addDriverRows(const char* tag)
    {
        for (const QString& name : TestDatabase::drivers())
            QTest::addRow("%s: %s", qPrintable(name), tag) << name;
    }

private slots:
    void cleanup()
    {
        form.reset();
        widget.reset();
        if (test && !dropAtCleanup.isEmpty())
            QSqlQuery(test->db()).exec(dropAtCleanup);
        dropAtCleanup.clear();
        for (const QString& name : QStringList {
                 QStringLiteral("garage"), QLatin1String(QSqlDatabase::defaultConnection) })
            QSqlDatabase::removeDatabase(name);
        test.reset();
    }

    void selectText_data();
    void selectText();
    void customQuery_data();
    void customQuery();
    void filterRows_data();
    void filterRows();
    void emptyValueSwitchesFilterOff_data();
    void emptyValueSwitchesFilterOff();
    void editText_data();
    void editText();
    void editDate_data();
    void editDate();
    void rejectedUpdate_data();
    void rejectedUpdate();
    void updateHitsOneRowOnly_data();
    void updateHitsOneRowOnly();
    void readOnlyOpensNoEditor_data();
    void readOnlyOpensNoEditor();
    void editKeepsSelectionAndScroll_data();
    void editKeepsSelectionAndScroll();
    void missingTableAppears_data();
    void missingTableAppears();
    void closedConnectionRetries_data();
    void closedConnectionRetries();
    void rowClickSignals_data();
    void rowClickSignals();
    void addAndRemoveRows_data();
    void addAndRemoveRows();
    void lineSwitches_data();
    void lineSwitches();
    void tableNameLetterCase_data();
    void tableNameLetterCase();
    void labelsFollowRowHeader_data();
    void labelsFollowRowHeader();
    void openingPaintsOnce_data();
    void openingPaintsOnce();
    void propertyOrder_data();
    void propertyOrder();
    void doublesShownExactly_data();
    void doublesShownExactly();
    void failuresShow_data();
    void failuresShow();
    void newRecordWritesWhatItShows_data();
    void newRecordWritesWhatItShows();
    void unmatchedRows_data();
    void unmatchedRows();
    void typesEditedAsText_data();
    void typesEditedAsText();
    void ownTableOnly_data();
    void ownTableOnly();
    void formAndIcons();
};

// Crosses the list of changes with the drivers, and expects the same SQL text from each driver.
// The change is passed on as plain text, which selectText() compares to pick its action, so a new
// case needs a branch there too unless it changes nothing.
void TestSqlTableWidget::selectText_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    const QString all
        = QStringLiteral("SELECT items.id,items.name,items.n,items.d,items.code FROM items");
    // The key column comes back in the SELECT even when it is hidden, while another hidden column
    // drops out of it. A sort section that does not exist falls back to the first column,
    // ascending.
    const struct {
        const char* change;
        QString expected;
    } cases[] = {
        { "none", all + QStringLiteral(" ORDER BY items.id ASC;") },
        { "one filter", all + QStringLiteral(" WHERE (items.n=20) ORDER BY items.id ASC;") },
        { "two filters AND",
            all
                + QStringLiteral(
                    " WHERE (items.name LIKE '%it%' AND items.n>10) ORDER BY items.id ASC;") },
        { "two filters OR",
            all
                + QStringLiteral(
                    " WHERE (items.name LIKE '%it%' OR items.n>10) ORDER BY items.id ASC;") },
        { "hidden column",
            QStringLiteral("SELECT items.id,items.name,items.d,items.code FROM items ORDER BY "
                           "items.id ASC;") },
        { "hidden key", all + QStringLiteral(" ORDER BY items.id ASC;") },
        { "descending", all + QStringLiteral(" ORDER BY items.n DESC;") },
        { "sort beyond the columns", all + QStringLiteral(" ORDER BY items.id ASC;") },
    };
    for (const QString& name : TestDatabase::drivers()) {
        for (const auto& c : cases) {
            QTest::addRow("%s: %s", qPrintable(name), c.change)
                << name << QString::fromLatin1(c.change) << c.expected;
        }
    }
}

void TestSqlTableWidget::selectText()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    CHECKED(openItems());
    // Page 1 holds the table and page 0 the message shown while there is none, so this proves that
    // the table was found at the first look.
    QCOMPARE(widget->findChild<QStackedWidget*>()->currentIndex(), 1);

    QHeaderView* header = widget->tableView()->horizontalHeader();
    if (change == QLatin1String("one filter")) {
        setFilter(2, 1, 20);
    } else if (change.startsWith(QLatin1String("two filters"))) {
        // The tag "two filters AND" needs no action here, because AND is the state a new widget
        // starts with, as formAndIcons() checks.
        if (change.endsWith(QLatin1String("OR")))
            widget->findChild<QAction*>(QStringLiteral("actionFilter_OR"))->trigger();
        // Gives items.name LIKE '%it%' and then items.n>10. The join word between them is the one
        // chosen above.
        setFilter(1, 2, QStringLiteral("it"));
        setFilter(2, 4, 10);
    } else if (change == QLatin1String("hidden column")) {
        // The column leaves the query, so the model columns behind it move up: items.d is then
        // column 2. The filter editor is hidden but keeps its place in the list, which is why
        // filterOf(2) still finds it.
        widget->setColumnVisible(2, false);
        QVERIFY(filterOf(2)->isHidden());
    } else if (change == QLatin1String("hidden key")) {
        // The first column is hidden in the view and stays in the query, since writing and
        // removing name their rows by its value.
        widget->setColumnVisible(0, false);
        QVERIFY(widget->tableView()->isColumnHidden(0));
    } else if (change == QLatin1String("descending")) {
        header->setSortIndicator(2, Qt::DescendingOrder);
    } else if (change == QLatin1String("sort beyond the columns")) {
        // The table has five columns, so section 42 names none of them, and the query must still
        // be valid.
        header->setSortIndicator(42, Qt::AscendingOrder);
    }
    QCOMPARE(shownQuery(), expected);
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    // A refresh of its own builds the same text again: the header keeps its sort indicator.
    widget->updateTable();
    QCOMPARE(shownQuery(), expected);
}

// The custom list is shorter than the query's two columns on purpose: the first header becomes
// "Code" and the second keeps its field name "n".
void TestSqlTableWidget::customQuery_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("headers");
    for (const QString& name : TestDatabase::drivers()) {
        QTest::addRow("%s: field names", qPrintable(name))
            << name << QStringList() << QStringList { QStringLiteral("code"), QStringLiteral("n") };
        QTest::addRow("%s: custom names", qPrintable(name))
            << name << QStringList { QStringLiteral("Code") }
            << QStringList { QStringLiteral("Code"), QStringLiteral("n") };
    }
}

void TestSqlTableWidget::customQuery()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, headers);
    CHECKED(openItems());
    const QString custom = QStringLiteral("SELECT code,n FROM items WHERE n>20 ORDER BY n");
    // The names are set before the query, so they have to be kept until its result has columns to
    // name.
    widget->setCustomColumnNames(names);
    widget->setCustomQuery(custom);
    QCOMPARE(shownQuery(), custom);
    // Of the values 10 to 50, three lie above 20. Only the size counts here: the first column
    // holds codes such as c3, which ids() turns into 0.
    QCOMPARE(ids(model()).size(), 3);
    for (int i = 0; i < headers.size(); ++i)
        QCOMPARE(model()->headerData(i, Qt::Horizontal).toString(), headers.at(i));

    // An empty query switches back to the statement built from the table, and the header has to
    // follow: the custom name "Code" must not stay on the id column.
    widget->setCustomQuery(QString());
    QVERIFY(shownQuery().startsWith(QLatin1String("SELECT items.id,")));
    QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("id"));
}

// Each case is one operator index on one column, with the ids that remain. In the case with a\' in
// its text, rows 3 and 4 contain it and row 5 does not. If the backslash were lost on its way into
// the pattern, row 5 would match in their place. The date case uses the date of row 3, so a strict
// "greater" leaves 4 and 5.
void TestSqlTableWidget::filterRows_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QList<int>>("expected");
    const struct {
        const char* tag;
        int column;
        int op;
        QVariant value;
        QList<int> expected;
    } cases[] = {
        { "approx with quote", 1, 2, QStringLiteral("it's"), { 2 } },
        { "approx with injection text", 1, 2, QStringLiteral("a\\' OR 1=1 -- "), { 3, 4 } },
        { "equal", 2, 1, 20, { 2 } },
        { "not equal", 2, 3, 20, { 1, 3, 4, 5 } },
        { "greater", 2, 4, 30, { 4, 5 } },
        { "less or equal", 2, 7, 20, { 1, 2 } },
        { "date greater", 3, 4, QDate(2024, 3, 30), { 4, 5 } },
    };
    for (const QString& name : TestDatabase::drivers()) {
        for (const auto& c : cases) {
            QTest::addRow("%s: %s", qPrintable(name), c.tag)
                << name << c.column << c.op << c.value << c.expected;
        }
    }
}

void TestSqlTableWidget::filterRows()
{
    QFETCH(int, column);
    QFETCH(int, op);
    QFETCH(QVariant, value);
    QFETCH(QList<int>, expected);
    CHECKED(openItems());
    // SQLite keeps the date as text: it is typed as such.
    if (value.typeId() == QMetaType::QDate && isSqlite())
        value = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    setFilter(column, op, value);
    // Checked before the rows, because a statement broken by a quote would give an empty model,
    // and the driver's own message explains more than a wrong list does.
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    // The order counts as well as the content, since the built query sorts by id.
    QCOMPARE(ids(model()), expected);
    // A QDate must arrive in the statement as a quoted year-month-day literal, whatever format the
    // editor displays. SQLite is left out because its value was already turned into text above.
    if (column == 3 && !isSqlite())
        QVERIFY2(
            shownQuery().contains(QLatin1String("items.d>'2024-03-30'")), qPrintable(shownQuery()));
}

void TestSqlTableWidget::emptyValueSwitchesFilterOff_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("name filter");
}

void TestSqlTableWidget::emptyValueSwitchesFilterOff()
{
    CHECKED(openItems());
    SQLUniEdit* edit = filterOf(1)->findChild<SQLUniEdit*>();
    QComboBox* operators = filterOf(1)->findChild<QComboBox*>();
    // Only the value is set, and the operator has to move to index 2 by itself, so that typing a
    // text is enough to filter.
    edit->setValue(QStringLiteral("plain"));
    QCOMPARE(operators->currentIndex(), 2);
    QCOMPARE(ids(model()), QList<int>({ 1 }));
    // Clearing the value drops the condition but leaves the operator where it was. The next value
    // typed then filters in the same way as before.
    edit->setValue(QString());
    QCOMPARE(operators->currentIndex(), 2);
    QCOMPARE(ids(model()).size(), 5);
    QVERIFY(!shownQuery().contains(QLatin1String("WHERE")));
}

void TestSqlTableWidget::editText_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("single quote");
}

void TestSqlTableWidget::editText()
{
    CHECKED(openItems());
    // The text joins a quote with a backslash before another quote. Text pasted unescaped into the
    // UPDATE would end its literal early at the first of them.
    const QString text = QStringLiteral("O'Brien \\' x");
    QVERIFY(model()->setData(model()->index(0, 1), text, Qt::EditRole));
    QCOMPARE(storedValue(QStringLiteral("name"), 1).toString(), text);
    // The neighbouring row must keep its name, which shows that the UPDATE was limited to the key
    // of row 1.
    QCOMPARE(storedValue(QStringLiteral("name"), 2).toString(), QStringLiteral("it's"));
    QCOMPARE(model()->index(0, 1).data().toString(), text);

    // As a user does it: the editor commits, the model writes and the table is read again.
    QTableView* view = widget->tableView();
    view->edit(model()->index(1, 1));
    // Open editors are children of the viewport. A null result means that the view refused to edit
    // the cell.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("typed 'in' place"));
    // The delegate commits from the event loop.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(
        storedValue(QStringLiteral("name"), 2).toString(), QStringLiteral("typed 'in' place"));
    // The table is read again once the editor is closed.
    QTRY_COMPARE(model()->index(1, 1).data().toString(), QStringLiteral("typed 'in' place"));
}

// A QDate cell needs a driver that returns dates as such. SQLite keeps them as text here, so its
// cells would not get a date editor, and the row names the MySQL driver directly.
void TestSqlTableWidget::editDate_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::newRow("QMYSQL: date cell") << QStringLiteral("QMYSQL");
}

void TestSqlTableWidget::editDate()
{
    CHECKED(openItems());
    QTableView* view = widget->tableView();
    const QModelIndex cell = model()->index(0, 3);
    QCOMPARE(cell.data().typeId(), QMetaType::QDate);

    // Through the delegate, as a user edits the cell.
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(cell);
    QStyleOptionViewItem option;
    // The editor is created outside the view's own editing, so the view does not delete it. The
    // unique_ptr does so at the end of the test, before cleanup() destroys the viewport that is
    // its parent.
    std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), option, cell));
    auto* dateEdit = qobject_cast<QDateEdit*>(editor.get());
    QVERIFY(dateEdit);
    QCOMPARE(dateEdit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    QVERIFY(dateEdit->calendarPopup());
    dateEdit->setDate(QDate(2025, 6, 7));
    delegate->setModelData(dateEdit, model(), cell);

    // The cast makes the server return text, so the comparison does not depend on how the driver
    // maps a date. The display check below asks the model for a fresh index, because the refresh
    // makes the earlier one stale.
    QCOMPARE(
        storedValue(QStringLiteral("CAST(d AS CHAR)"), 1).toString(), QStringLiteral("2025-06-07"));
    // The refresh follows once the commit is over.
    QTRY_COMPARE(static_cast<QStyledItemDelegate*>(delegate)->displayText(
                     model()->index(0, 3).data(), QLocale()),
        QStringLiteral("07.06.2025"));
}

void TestSqlTableWidget::rejectedUpdate_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("duplicate unique value");
}

void TestSqlTableWidget::rejectedUpdate()
{
    CHECKED(openItems());
    // An expected message that does not arrive fails the test, so this also proves that the error
    // is reported. The logged statement has ? in place of the values, which shows that they are
    // bound and not pasted in.
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression(QStringLiteral(
            "^\\[UPDATE\\] \"UPDATE items SET code=\\? WHERE id=\\?\" Error: QSqlError\\(")));
    // Row 2 already holds c2 in the unique column, so the server itself rejects the write.
    // Afterwards both the table and the cell must still show c1.
    QVERIFY(!model()->setData(model()->index(0, 4), QStringLiteral("c2"), Qt::EditRole));
    QCOMPARE(storedValue(QStringLiteral("code"), 1).toString(), QStringLiteral("c1"));
    QCOMPARE(model()->index(0, 4).data().toString(), QStringLiteral("c1"));
}

void TestSqlTableWidget::updateHitsOneRowOnly_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("first column not unique, custom query, removal");
}

// The first column acts as the key, but nothing forces it to be unique. A write or a removal has
// to be refused when its key names more rows than the user touched, and must still work when it
// names one.
void TestSqlTableWidget::updateHitsOneRowOnly()
{
    CHECKED(openDriver());
    QCOMPARE(run({ QStringLiteral("DROP TABLE IF EXISTS tags"),
                 QStringLiteral("CREATE TABLE tags (tag VARCHAR(8), n INTEGER)"),
                 QStringLiteral("INSERT INTO tags VALUES ('dup',1),('dup',2),('one',3)") }),
        QString());
    CHECKED(showWidget(QStringLiteral("tags")));
    QCOMPARE(model()->rowCount(), 3);
    // Sorted by n, so the comparison does not depend on the order in which the server returns rows
    // with the same tag.
    const auto values = [this] {
        return TestDatabase::column(test->db(), QStringLiteral("SELECT n FROM tags ORDER BY n"));
    };

    // Both "dup" rows would take the value of one cell.
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression(QStringLiteral("^\\[UPDATE\\] .* Not written: the key names 2 rows")));
    QVERIFY(!model()->setData(model()->index(0, 1), 7, Qt::EditRole));
    QCOMPARE(
        values(), QStringList({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    // Sorted by tag, the row at index 2 is "one". Its key names a single row, so 3 becomes 9 while
    // both "dup" rows keep their values.
    QVERIFY(model()->setData(model()->index(2, 1), 9, Qt::EditRole));
    QCOMPARE(
        values(), QStringList({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9") }));

    // A custom query shows other columns than the ones a cell would write: n = 1 would become
    // the key of the UPDATE and the tag of row "one" would be written into n.
    widget->setCustomQuery(QStringLiteral("SELECT n, tag FROM tags WHERE tag='one'"));
    QCOMPARE(model()->rowCount(), 1);
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression(
            QStringLiteral("^\\[UPDATE\\] .* Not written: the cell does not show that column")));
    QVERIFY(!model()->setData(model()->index(0, 1), QStringLiteral("x"), Qt::EditRole));
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT tag FROM tags ORDER BY n")),
        QStringList({ QStringLiteral("dup"), QStringLiteral("dup"), QStringLiteral("one") }));

    // Removing one of two rows with the same integer key would remove both.
    QCOMPARE(run({ QStringLiteral("DROP TABLE IF EXISTS pairs"),
                 QStringLiteral("CREATE TABLE pairs (k INTEGER, v VARCHAR(4))"),
                 QStringLiteral("INSERT INTO pairs VALUES (1,'a'),(1,'b'),(2,'c')") }),
        QString());
    CHECKED(showWidget(QStringLiteral("pairs")));
    // Fetched after showWidget(), because that call replaced the widget along with its view and
    // selection.
    QItemSelectionModel* selection = widget->tableView()->selectionModel();
    selection->select(model()->index(0, 0), QItemSelectionModel::Select);
    QTest::ignoreMessage(QtDebugMsg, "[DELETE] Not removed: 1 keys name 2 rows");
    // The slot is called by name through the meta-object, so the call returns false if it is
    // renamed or no longer a slot. The result tells that the slot ran, not that rows were removed.
    QVERIFY(QMetaObject::invokeMethod(widget.get(), "del_triggered"));
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT v FROM pairs ORDER BY v")),
        QStringList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    // The refused removal may leave its row selected. Without clearing it, key 1 would take part
    // in the next removal and make that one fail too.
    selection->clearSelection();
    // The key 2 belongs to one row alone, so the same slot now removes it and leaves the pair with
    // key 1.
    selection->select(model()->index(2, 0), QItemSelectionModel::Select);
    QVERIFY(QMetaObject::invokeMethod(widget.get(), "del_triggered"));
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT v FROM pairs ORDER BY v")),
        QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
}

void TestSqlTableWidget::readOnlyOpensNoEditor_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("double click");
}

void TestSqlTableWidget::readOnlyOpensNoEditor()
{
    CHECKED(openItems());
    QTableView* view = widget->tableView();
    const QModelIndex cell = model()->index(1, 1);
    // First shows that this cell does open an editor while writing is allowed. Without that, the
    // missing editor further down would prove nothing.
    view->edit(cell);
    QLineEdit* editor = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    // A closed editor is deleted from the event loop, so its disappearance has to be waited for.
    QTRY_VERIFY(!view->viewport()->findChild<QLineEdit*>());

    widget->setReadOnly(true);
    view->edit(cell);
    // Gives an editor that opens late the time to appear before its absence is checked.
    QTest::qWait(20);
    QVERIFY(!view->viewport()->findChild<QLineEdit*>());
    QStyleOptionViewItem option;
    // The delegate refuses too, so code that asks it directly, without going through the view,
    // gets no editor either.
    QCOMPARE(view->itemDelegate()->createEditor(view->viewport(), option, cell), nullptr);
}

void TestSqlTableWidget::editKeepsSelectionAndScroll_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("600 rows");
}

// A write makes the widget read the table again, which would normally reset the view. The test
// sets up a selection, a current cell and a scroll position far down in the table, and expects all
// three to survive.
void TestSqlTableWidget::editKeepsSelectionAndScroll()
{
    CHECKED(openDriver());
    QStringList values;
    for (int i = 1; i <= 600; ++i)
        values.append(QStringLiteral("(%1,'row %1',%1,NULL,NULL)").arg(i));
    const QString failed = run({ QStringLiteral("DROP TABLE IF EXISTS items"),
        QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(64), n INTEGER, "
                       "d DATE, code VARCHAR(16))"),
        QStringLiteral("INSERT INTO items VALUES ") + values.join(QLatin1Char(',')) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    CHECKED(showWidget(QStringLiteral("items")));

    QTableView* view = widget->tableView();
    // QSqlQueryModel loads rows in blocks when the driver cannot tell the size of the result. Row
    // 450 would not exist yet without this loop, and after the write the widget has to load that
    // far again by itself.
    while (model()->canFetchMore())
        model()->fetchMore();
    // Lets the view take in the new row count, so that the scroll bar has its full range before
    // scrollTo() uses it.
    QCoreApplication::processEvents();
    view->scrollTo(model()->index(450, 0), QAbstractItemView::PositionAtTop);
    const int scroll = view->verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    // The selection has a gap at 452, and the current cell is put into that gap with NoUpdate.
    // Restoring one range from first to last, or selecting the current row, would therefore show
    // up as a wrong list.
    for (int row : { 450, 451, 453 }) {
        view->selectionModel()->select(
            model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    view->selectionModel()->setCurrentIndex(model()->index(452, 1), QItemSelectionModel::NoUpdate);

    QVERIFY(model()->setData(model()->index(451, 1), QStringLiteral("changed"), Qt::EditRole));
    QCOMPARE(model()->index(451, 1).data().toString(), QStringLiteral("changed"));
    QList<int> selected;
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0))
        selected.append(index.row());
    // selectedRows() promises no order, so the rows are sorted before they are compared.
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, QList<int>({ 450, 451, 453 }));
    QCOMPARE(view->selectionModel()->currentIndex().row(), 452);
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
}

void TestSqlTableWidget::missingTableAppears_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("created later");
}

void TestSqlTableWidget::missingTableAppears()
{
    CHECKED(openDriver());
    // A table left over from an earlier run would be found at once, and the waiting would never be
    // tested.
    QCOMPARE(run({ QStringLiteral("DROP TABLE IF EXISTS later") }), QString());
    CHECKED(showWidget(QStringLiteral("later")));
    auto* pages = widget->findChild<QStackedWidget*>();
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(widget->findChild<QLabel*>(QStringLiteral("labelEmpty"))->text(),
        QStringLiteral("Table \"later\" doesn`t exists!"));
    // The message page has to hold while the table is still missing, also when the widget looks
    // again in between.
    QTest::qWait(1200);
    QCOMPARE(pages->currentIndex(), 0);

    QCOMPARE(run({ QStringLiteral("CREATE TABLE later (id INTEGER PRIMARY KEY, name VARCHAR(8))"),
                 QStringLiteral("INSERT INTO later VALUES (1,'one')") }),
        QString());
    QElapsedTimer clock;
    clock.start();
    // The timeout is longer than the two seconds allowed below. A late retry then fails on the
    // elapsed time, which is printed, instead of on a page number.
    QTRY_COMPARE_WITH_TIMEOUT(pages->currentIndex(), 1, 3000);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ids(model()), QList<int>({ 1 }));
    // The retries stop once the table is there.
    const QAbstractItemModel* shown = model();
    QTest::qWait(1200);
    QCOMPARE(model(), shown);
}

void TestSqlTableWidget::closedConnectionRetries_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("fails, then opens");
}

// The widget has to keep trying when the connection itself cannot open, and must recover without
// any call from outside once the connection settings are right again.
void TestSqlTableWidget::closedConnectionRetries()
{
    CHECKED(openDriver());
    QCOMPARE(run({ QStringLiteral("DROP TABLE IF EXISTS items"),
                 QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY)") }),
        QString());
    // Copies of a QSqlDatabase share one connection, so closing it and changing its settings here
    // also affects the widget, which finds it by name.
    QSqlDatabase db = test->db();
    db.close();
    // A connection that cannot open: SQLite in a missing folder, MariaDB with a wrong password.
    const QString goodName = db.databaseName();
    const QString goodPassword = db.password();
    if (isSqlite())
        db.setDatabaseName(test->filePath(QStringLiteral("missing/closed.sqlite")));
    else
        db.setPassword(goodPassword + QLatin1String("-wrong"));

    // Each call covers one message, and a missing one fails the test. Two are expected: one from
    // setTableName() itself and one from a retry that fails as well.
    QTest::ignoreMessage(QtDebugMsg, "[setTableName] Database in not opened!");
    QTest::ignoreMessage(QtDebugMsg, "[setTableName] Database in not opened!");
    // This warning comes from Qt, which tries to open a closed connection when it is looked up by
    // name. The words are the same for both drivers, and only the reason after them differs.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("unable to open database")));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("unable to open database")));
    CHECKED(showWidget(QStringLiteral("items")));
    auto* pages = widget->findChild<QStackedWidget*>();
    QCOMPARE(pages->currentIndex(), 0);
    // Must be long enough for the second failed attempt, or the messages announced above would not
    // all arrive.
    QTest::qWait(1600);
    QCOMPARE(pages->currentIndex(), 0);

    // Both settings are restored, whichever of them was changed. Nothing opens the connection
    // here: the widget's next retry has to do that.
    db.setDatabaseName(goodName);
    db.setPassword(goodPassword);
    QTRY_COMPARE_WITH_TIMEOUT(pages->currentIndex(), 1, 3000);
    QCOMPARE(model()->columnCount(), 1);
}

void TestSqlTableWidget::rowClickSignals_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("click on row 2");
}

void TestSqlTableWidget::rowClickSignals()
{
    CHECKED(openItems());
    // Both signals write to the same list, so the comparison checks their order and that each came
    // exactly once.
    QStringList order;
    QSqlRecord clicked;
    connect(widget.get(), &SQLTableWidget::rowClicked, this,
        [&](int row) { order.append(QStringLiteral("row %1").arg(row)); });
    connect(widget.get(), &SQLTableWidget::recordClicked, this, [&](QSqlRecord rec) {
        order.append(QStringLiteral("record"));
        clicked = rec;
    });
    QTableView* view = widget->tableView();
    // The click goes to the viewport, because the cell rectangle is given in its coordinates and
    // the view receives its mouse events there.
    QTest::mouseClick(
        view->viewport(), Qt::LeftButton, {}, view->visualRect(model()->index(2, 1)).center());
    QCOMPARE(order, QStringList({ QStringLiteral("row 2"), QStringLiteral("record") }));
    // Rows count from 0, so row 2 is the third one, with id 3. The record sent by the signal and
    // the widget's current record must agree on it.
    QCOMPARE(clicked.value(QStringLiteral("id")).toInt(), 3);
    QCOMPARE(widget->currentRecord().value(QStringLiteral("id")).toInt(), 3);
}

void TestSqlTableWidget::addAndRemoveRows_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("new-record line and row menu");
}

void TestSqlTableWidget::addAndRemoveRows()
{
    CHECKED(openItems());
    const QList<SQLNewEdit*> edits = widget->findChildren<SQLNewEdit*>();
    // One editor per table column, in column order, so the indexes below are id, name, n, d and
    // code.
    QCOMPARE(edits.size(), 5);
    // The key is left to the caller here: switched on, with a value of its own.
    edits.at(0)->findChild<QCheckBox*>()->setChecked(true);
    edits.at(0)->valueEdit()->setValue(9);
    edits.at(1)->valueEdit()->setValue(QStringLiteral("new 'one' \\ x"));
    edits.at(2)->valueEdit()->setValue(90);
    // A value whose box is off stays out of the INSERT.
    edits.at(4)->valueEdit()->setValue(QStringLiteral("c9"));
    // Switched off after the value was set, so it is the box and not a missing value that keeps
    // the code out.
    edits.at(4)->findChild<QCheckBox*>()->setChecked(false);
    QTest::mouseClick(widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3, 4, 5, 9 }));
    QCOMPARE(storedValue(QStringLiteral("name"), 9).toString(), QStringLiteral("new 'one' \\ x"));
    // An absent row would count as null as well. The name check before this one has already shown
    // that row 9 exists.
    QVERIFY(storedValue(QStringLiteral("code"), 9).isNull());

    // Three cells of one row and one of another: two keys.
    QItemSelectionModel* selection = widget->tableView()->selectionModel();
    selection->select(model()->index(1, 0), QItemSelectionModel::Select);
    selection->select(model()->index(1, 1), QItemSelectionModel::Select);
    selection->select(model()->index(1, 2), QItemSelectionModel::Select);
    // Index 5 is the new row with id 9 and index 1 is the row with id 2, so four selected cells
    // come down to removing the keys 2 and 9.
    selection->select(model()->index(5, 3), QItemSelectionModel::Select);
    // The row menu's "Remove selected" action runs this slot.
    QVERIFY(QMetaObject::invokeMethod(widget.get(), "del_triggered"));
    QCOMPARE(ids(model()), QList<int>({ 1, 3, 4, 5 }));
}

void TestSqlTableWidget::lineSwitches_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("hide lines, read-only");
}

// The switches for the two lines and for read-only mode act on one widget in turn, and the row
// counts show whether the filter is in force.
void TestSqlTableWidget::lineSwitches()
{
    CHECKED(openItems());
    QVERIFY(widget->lineNewVisible());
    QVERIFY(widget->lineFilterVisible());
    // Values above 30 are 40 and 50, which leaves two rows. The filter is not set again later, so
    // the count of 2 after the line returns shows that its value was kept while hidden.
    setFilter(2, 4, 30);
    QCOMPARE(ids(model()).size(), 2);
    // A hidden filter line gives no condition.
    widget->setLineFilterVisible(false);
    QVERIFY(!widget->lineFilterVisible());
    QCOMPARE(ids(model()).size(), 5);
    widget->setLineFilterVisible(true);
    QCOMPARE(ids(model()).size(), 2);

    widget->setLineNewVisible(false);
    QVERIFY(!widget->lineNewVisible());
    QVERIFY(!widget->findChild<QToolButton*>(QStringLiteral("buttonAdd"))->isVisible());

    widget->setReadOnly(true);
    // Read through the meta-object, since forms and style sheets reach the setting as a property
    // and not through a getter.
    QVERIFY(widget->property("readOnly").toBool());
    QVERIFY(!widget->findChild<QToolButton*>(QStringLiteral("buttonAdd"))->isEnabled());
    QVERIFY(!widget->findChild<QWidget*>(QStringLiteral("scrollAreaNew"))->isEnabled());
}

void TestSqlTableWidget::tableNameLetterCase_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("ITEMS for items");
}

void TestSqlTableWidget::tableNameLetterCase()
{
    CHECKED(openItems());
    // The widget already shows items, so this also tests leaving a table: where the new name
    // cannot be read, the old columns must not remain in the model.
    widget->setTableName(QStringLiteral("ITEMS"));
    auto* pages = widget->findChild<QStackedWidget*>();
    // SQLite reads any letter case; MariaDB on this system tells table names apart by case, and
    // a name it cannot read is waited for instead of shown as a table without columns.
    if (isSqlite()) {
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(ids(model()).size(), 5);
    } else {
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(model()->columnCount(), 0);
    }
}

// Counts the paints of a widget that show rows of its view's model.
class RowPaintCounter : public QObject {
public:
    explicit RowPaintCounter(QTableView* view)
        : QObject(view)
        , view(view)
    {
        view->viewport()->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && view->model() && view->model()->rowCount() > 0)
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* view;
};

void TestSqlTableWidget::openingPaintsOnce_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("items with a long title");
}

// A table opened in a shown widget is laid out before its first paint: a layout after it would
// paint every row again. Its sections are measured with the titles they show.
void TestSqlTableWidget::openingPaintsOnce()
{
    CHECKED(openItems());
    const QString title = QStringLiteral("Number of items in the garage");
    widget = std::make_unique<SQLTableWidget>();
    widget->setConnectionName(test->connectionName());
    widget->addFixedColumnTranslation(QStringLiteral("n"), title, QString());
    widget->resize(700, 400);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QTableView* view = widget->tableView();
    auto* counter = new RowPaintCounter(view);
    widget->setTableName(QStringLiteral("items"));
    QTRY_VERIFY(counter->count > 0);
    // Whatever was still to come has come by now.
    QTest::qWait(200);
    QCOMPARE(counter->count, 1);

    const QHeaderView* header = view->horizontalHeader();
    int section = 0;
    while (section < header->count()
        && model()->headerData(section, Qt::Horizontal).toString() != title)
        ++section;
    QVERIFY(section < header->count());
    QVERIFY2(header->sectionSize(section) >= header->fontMetrics().horizontalAdvance(title),
        qPrintable(QStringLiteral("section %1 px for a title of %2 px")
                       .arg(header->sectionSize(section))
                       .arg(header->fontMetrics().horizontalAdvance(title))));
}

void TestSqlTableWidget::labelsFollowRowHeader_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("1200 rows fetched");
}

void TestSqlTableWidget::labelsFollowRowHeader()
{
    CHECKED(openDriver());
    QStringList rows;
    for (int id = 1; id <= 1200; ++id)
        rows.append(QStringLiteral("(%1)").arg(id));
    const QString failed = run({ QStringLiteral("DROP TABLE IF EXISTS many"),
        QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY)"),
        QStringLiteral("INSERT INTO many VALUES ") + rows.join(QLatin1Char(',')) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    CHECKED(showWidget(QStringLiteral("many")));
    QTableView* view = widget->tableView();
    const QHeaderView* rowHeader = view->verticalHeader();
    const auto* labelNew = widget->findChild<QLabel*>(QStringLiteral("labelNew"));
    const auto* labelFilter = widget->findChild<QLabel*>(QStringLiteral("labelFilter"));
    // The label sits before the line of editors and has to be as wide as the row header plus 2
    // pixels, or the editors shift against their columns. The width follows from the event loop,
    // so it is waited for.
    QTRY_COMPARE(labelNew->width(), rowHeader->width() + 2);
    const int firstWidth = labelNew->width();
    // MariaDB's driver hands the model every row at once, SQLite's a block at a time.
    const bool fetchedInBlocks = model()->rowCount() < 1000;

    // Four-digit row numbers widen the row header: the editors must stay above their columns.
    while (model()->canFetchMore())
        model()->fetchMore();
    view->scrollToBottom();
    // With blocks, the first width was measured for three-digit row numbers and has to grow. When
    // all rows arrived at once, it already fitted four digits and there is no growth to wait for.
    if (fetchedInBlocks)
        QTRY_VERIFY(rowHeader->width() + 2 > firstWidth);
    QTRY_COMPARE(labelNew->width(), rowHeader->width() + 2);
    QCOMPARE(labelFilter->width(), labelNew->width());
}

// Three ways of setting the two properties, each with and without a misleading default connection,
// give six rows per driver.
void TestSqlTableWidget::propertyOrder_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("defaultHasTable");
    for (const QString& driver : TestDatabase::drivers()) {
        for (const char* order : { "table first", "connection first", "uic form" }) {
            QTest::addRow("%s: %s, no default connection", qPrintable(driver), order)
                << driver << QString::fromLatin1(order) << false;
            QTest::addRow("%s: %s, cars on the default connection", qPrintable(driver), order)
                << driver << QString::fromLatin1(order) << true;
        }
    }
}

// A form sets tableName before connectionName. The rows shown must be those of the named
// connection, whatever the default connection holds and whichever setter came first.
void TestSqlTableWidget::propertyOrder()
{
    QFETCH(QString, order);
    QFETCH(bool, defaultHasTable);
    CHECKED(openDriver());
    QCOMPARE(run({ QStringLiteral("DROP TABLE IF EXISTS cars"),
                 QStringLiteral("CREATE TABLE cars (id INTEGER PRIMARY KEY, name VARCHAR(16))"),
                 QStringLiteral("INSERT INTO cars VALUES (1,'named'),(2,'named')") }),
        QString());
    // A clone copies the settings but is not open yet. The local handles end with the test, so
    // cleanup() can remove both connections by name.
    QSqlDatabase garage = QSqlDatabase::cloneDatabase(test->db(), QStringLiteral("garage"));
    QVERIFY2(garage.open(), qPrintable(garage.lastError().text()));
    if (defaultHasTable) {
        // The decoy is SQLite for both drivers. Its table has the same name but a third column and
        // a single row with id 7, so anything read from it shows in the ids, in the column count
        // and in the number of editors.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        other.setDatabaseName(test->filePath(QStringLiteral("default.sqlite")));
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE cars (id INTEGER PRIMARY KEY, name VARCHAR(16), extra INTEGER)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO cars VALUES (7,'default',0)")));
    }

    // Points into either the form or the widget member, without owning it. The helpers that use
    // the widget member cannot be called here, because it is null in the form case.
    SQLTableWidget* shown = nullptr;
    if (order == QLatin1String("uic form")) {
        form = std::make_unique<QWidget>();
        Ui_TableForm ui;
        // The generated code creates the table widget as part of the form and sets its properties
        // there, so both names come from the form and no setter is called in this test.
        ui.setupUi(form.get());
        shown = ui.tableSQL;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    } else {
        widget = std::make_unique<SQLTableWidget>();
        if (order == QLatin1String("table first")) {
            // No connection is named yet, so the first look goes to the default one. It either
            // finds nothing or finds the decoy, and the next call has to replace that result.
            widget->setTableName(QStringLiteral("cars"));
            widget->setConnectionName(QStringLiteral("garage"));
        } else {
            widget->setConnectionName(QStringLiteral("garage"));
            widget->setTableName(QStringLiteral("cars"));
        }
        shown = widget.get();
        widget->resize(700, 400);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    }
    QCOMPARE(shown->getConnectionName(), QStringLiteral("garage"));
    QCOMPARE(shown->getTableName(), QStringLiteral("cars"));
    // At once, not after a retry of the missing table.
    QCOMPARE(shown->findChild<QStackedWidget*>()->currentIndex(), 1);
    QCOMPARE(ids(shown->tableView()->model()), QList<int>({ 1, 2 }));
    QCOMPARE(shown->tableView()->model()->columnCount(), 2);
    // Editors built for the decoy must be gone and not merely joined by new ones: its three
    // columns would otherwise raise the count above 2.
    QCOMPARE(shown->findChildren<SQLNewEdit*>().size(), 2);
    QCOMPARE(shown->findChildren<SQLFilterEdit*>().size(), 2);
    // The retry timer of the first, failed look must not bring the other table back.
    QTest::qWait(1200);
    QCOMPARE(ids(shown->tableView()->model()), QList<int>({ 1, 2 }));
}

void TestSqlTableWidget::doublesShownExactly_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("cells, related cells, relation lists");
}

void TestSqlTableWidget::doublesShownExactly()
{
    CHECKED(openDriver());
    // The same texts serve as SQL literals and as the expected display. Six significant digits
    // would turn 1234567 into 1.23457e+06 and 12345.67 into 12345.7, and the last value needs all
    // 17 digits to differ from 0.3.
    const QStringList values = { QStringLiteral("1234567"), QStringLiteral("12345.67"),
        QStringLiteral("1e-300"), QStringLiteral("0.30000000000000004") };
    QStringList units;
    QStringList measures;
    for (int i = 0; i < values.size(); ++i) {
        units.append(QStringLiteral("(%1,%2)").arg(i + 1).arg(values.at(i)));
        // The number fills both the id and the unit, so measure 2 is (2,12345.67,2) and points to
        // the unit whose factor is the same 12345.67. Columns 1 and 2 must then display the same
        // text.
        measures.append(QStringLiteral("(%1,%2,%1)").arg(i + 1).arg(values.at(i)));
    }
    const QString failed = run({ QStringLiteral("DROP TABLE IF EXISTS measures"),
        QStringLiteral("DROP TABLE IF EXISTS units"),
        QStringLiteral("CREATE TABLE units (id INTEGER PRIMARY KEY, factor DOUBLE)"),
        QStringLiteral("INSERT INTO units VALUES ") + units.join(QLatin1Char(',')),
        QStringLiteral("CREATE TABLE measures (id INTEGER PRIMARY KEY, v DOUBLE, unit INTEGER)"),
        QStringLiteral("INSERT INTO measures VALUES ") + measures.join(QLatin1Char(',')) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    CHECKED(showWidget(QStringLiteral("measures")));
    // The unit column now shows the factor of the units row with that id, in place of the id
    // itself.
    QVERIFY(widget->addRelation(QStringLiteral("unit"), QStringLiteral("units"),
        QStringLiteral("id"), QStringLiteral("factor")));

    const QTableView* view = widget->tableView();
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(model()->rowCount(), values.size());
    for (int row = 0; row < values.size(); ++row) {
        for (int column : { 1, 2 }) {
            const QModelIndex cell = model()->index(row, column);
            // The text comes from the delegate, which formats what the view paints. Comparing the
            // raw cell data would miss digits lost in formatting.
            QCOMPARE(delegate->displayText(cell.data(), view->locale()), values.at(row));
        }
    }
    // The relation's lists in the new-record line and the filter line.
    const QList<QComboBox*> lists
        = { widget->findChildren<SQLNewEdit*>().at(2)->findChild<QComboBox*>(),
              filterOf(2)->findChild<SQLUniEdit*>()->findChild<QComboBox*>() };
    for (const QComboBox* list : lists) {
        QVERIFY(list);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->itemText(i));
        // Compares the whole list, so an extra entry, a missing one or another order fails as well
        // as a rounded number.
        QCOMPARE(texts, values);
    }
}

void TestSqlTableWidget::failuresShow_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("insert, update, refresh");
}

// Every failed statement reaches the signal and the message line with the driver's text; the
// next statement that works clears the line.
void TestSqlTableWidget::failuresShow()
{
    CHECKED(openItems());
    QSignalSpy errors(widget.get(), &SQLTableWidget::errorOccurred);
    auto* line = widget->findChild<QLabel*>(QStringLiteral("labelMessage"));
    QVERIFY(line);
    QVERIFY(!line->isVisible());

    // A key that is taken.
    const QList<SQLNewEdit*> edits = widget->findChildren<SQLNewEdit*>();
    edits.at(0)->findChild<QCheckBox*>()->setChecked(true);
    edits.at(0)->valueEdit()->setValue(1);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("INSERT INTO items")));
    QTest::mouseClick(widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    const QString text = errors.at(0).at(0).toString();
    QVERIFY(!text.isEmpty());
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), text);
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3, 4, 5 }));

    edits.at(0)->valueEdit()->setValue(7);
    QTest::mouseClick(widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!line->isVisible());
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3, 4, 5, 7 }));

    // A unique value that is taken, written in place.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[UPDATE\\]")));
    QVERIFY(!model()->setData(model()->index(0, 4), QStringLiteral("c2"), Qt::EditRole));
    QCOMPARE(errors.size(), 2);
    QVERIFY(line->isVisible());

    // A refresh whose SELECT fails: its related table is gone.
    QCOMPARE(
        run({ QStringLiteral("CREATE TABLE owners (oid INTEGER PRIMARY KEY, label VARCHAR(8))"),
            QStringLiteral("INSERT INTO owners VALUES (10,'ten')") }),
        QString());
    QVERIFY(widget->addRelation(QStringLiteral("n"), QStringLiteral("owners"),
        QStringLiteral("oid"), QStringLiteral("label")));
    QVERIFY(!line->isVisible());
    QCOMPARE(run({ QStringLiteral("DROP TABLE owners") }), QString());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[SELECT\\]")));
    widget->updateTable();
    QCOMPARE(errors.size(), 3);
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), errors.at(2).at(0).toString());
}

void TestSqlTableWidget::newRecordWritesWhatItShows_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("tracks with media types and genres");
}

// The relation editors of the new-record line show no row until one is chosen, and insert the
// key of the row they show, also after their lists were read again.
void TestSqlTableWidget::newRecordWritesWhatItShows()
{
    CHECKED(openTracks());

    const QList<SQLNewEdit*> edits = widget->findChildren<SQLNewEdit*>();
    QCOMPARE(edits.size(), 4);
    auto* media = edits.at(2)->findChild<QComboBox*>();
    auto* genre = edits.at(3)->findChild<QComboBox*>();
    QVERIFY(media && genre);
    QCOMPARE(media->currentText(), QString());
    QCOMPARE(genre->currentText(), QString());

    media->setCurrentIndex(media->findText(QStringLiteral("AAC audio file")));
    // A row added before the chosen one moves it in the list; the box still shows it.
    QCOMPARE(
        run({ QStringLiteral("INSERT INTO mediatype VALUES (0,'Protected AAC')") }), QString());
    edits.at(2)->valueEdit()->updateRelation();
    QCOMPARE(media->currentText(), QStringLiteral("AAC audio file"));
    edits.at(1)->valueEdit()->setValue(QStringLiteral("Fast As a Shark"));
    QTest::mouseClick(widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);

    QSqlQuery stored(test->db());
    QVERIFY(stored.exec(
        QStringLiteral("SELECT mediatypeid, genreid FROM track WHERE name='Fast As a Shark'")));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), 2);
    // The genre box showed nothing: nothing was sent, the column kept its default.
    QVERIFY(stored.value(1).isNull());
}

void TestSqlTableWidget::unmatchedRows_data()
{
    QTest::addColumn<QString>("driverName");
    addDriverRows("tracks without a genre or with an unknown one");
}

// Rows whose key is NULL or names no related row are left out by default; with
// showUnmatchedRows they show with an empty related cell and can be edited and removed.
void TestSqlTableWidget::unmatchedRows()
{
    CHECKED(openTracks());
    QCOMPARE(run({ QStringLiteral("INSERT INTO track (trackid, name, mediatypeid, genreid) VALUES "
                                  "(7,'No genre',1,NULL),(8,'Lost genre',2,99)") }),
        QString());
    QVERIFY(!widget->showUnmatchedRows());
    widget->updateTable();
    QCOMPARE(ids(model()), QList<int>({ 1 }));

    QVERIFY(widget->setProperty("showUnmatchedRows", true));
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    QCOMPARE(ids(model()), QList<int>({ 1, 7, 8 }));
    const int noGenre = int(ids(model()).indexOf(7));
    QCOMPARE(model()->index(noGenre, 2).data().toString(), QStringLiteral("MPEG audio file"));
    QVERIFY(model()->index(noGenre, 3).data().isNull());
    QVERIFY(model()->setData(model()->index(noGenre, 1), QStringLiteral("Renamed"), Qt::EditRole));
    QCOMPARE(
        TestDatabase::column(test->db(), QStringLiteral("SELECT name FROM track WHERE trackid=7")),
        QStringList { QStringLiteral("Renamed") });
    // Filters still apply.
    setFilter(1, 2, QStringLiteral("Lost"));
    QCOMPARE(ids(model()), QList<int>({ 8 }));
    setFilter(1, 2, QString());

    QTRY_COMPARE(ids(model()), QList<int>({ 1, 7, 8 }));
    widget->tableView()->selectionModel()->select(
        model()->index(int(ids(model()).indexOf(7)), 0), QItemSelectionModel::Select);
    QVERIFY(QMetaObject::invokeMethod(widget.get(), "del_triggered"));
    QCOMPARE(ids(model()), QList<int>({ 1, 8 }));
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT COUNT(*) FROM track")),
        QStringList { QStringLiteral("2") });

    widget->setShowUnmatchedRows(false);
    QCOMPARE(ids(model()), QList<int>({ 1 }));
}

void TestSqlTableWidget::typesEditedAsText_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    if (!TestDatabase::drivers().contains(QStringLiteral("QPSQL")))
        return;
    const struct {
        const char* type;
        const char* stored;
        const char* typed;
    } rows[] = {
        { "INET", "192.168.1.7/24", "10.0.0.1/16" },
        { "INTERVAL", "1 day 02:03:04", "3 days" },
        { "INT8", "9007199254740993", "-9007199254740995" },
        { "BOOL", "true", "false" },
        { "UUID", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "00000000-0000-0000-0000-000000000001" },
        { "JSON", "{\"a\": [1, \"x\"]}", "[true, null]" },
    };
    for (const auto& row : rows)
        QTest::addRow("QPSQL: %s", row.type)
            << QStringLiteral("QPSQL") << row.type << row.stored << row.typed;
}

// Types that have no editor of their own (or whose editor would lose digits) are shown as the
// database writes them and edited as text, exactly.
void TestSqlTableWidget::typesEditedAsText()
{
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    CHECKED(openDriver());
    QCOMPARE(run({ QStringLiteral("CREATE TABLE odd (id SERIAL PRIMARY KEY, v %1)").arg(type),
                 QStringLiteral("INSERT INTO odd (v) VALUES ('%1')").arg(stored) }),
        QString());
    CHECKED(showWidget(QStringLiteral("odd")));
    const QString shown = model()->index(0, 1).data().toString();
    QCOMPARE(shown.toLower(), stored.toLower());
    QVERIFY(model()->setData(model()->index(0, 1), typed, Qt::EditRole));
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT CAST(v AS TEXT) FROM odd")),
        QStringList { typed });
}

void TestSqlTableWidget::ownTableOnly_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("kind");
    for (const QString& name : TestDatabase::drivers()) {
        QTest::addRow("%s: dotted name beside another database's table", qPrintable(name))
            << name << QStringLiteral("dotted");
        // SQLite reads names in any letter case: it cannot hold both tables.
        if (name != QLatin1String("QSQLITE"))
            QTest::addRow("%s: mixed-case name beside a lower-case one", qPrintable(name))
                << name << QStringLiteral("mixed case");
    }
}

// A table whose name the driver would read as another table: the widget shows, filters, edits
// and removes its own rows only, and the other table keeps its rows as they were.
void TestSqlTableWidget::ownTableOnly()
{
    QFETCH(QString, kind);
    CHECKED(openDriver());
    QString table = QStringLiteral("MixedCase");
    QString other = QStringLiteral("mixedcase");
    QStringList setUp;
    if (kind == QLatin1String("dotted")) {
        QString space = QStringLiteral("Other");
        if (test->isPostgreSQL()) {
            setUp.append(QStringLiteral("CREATE SCHEMA \"Other\""));
        } else if (isSqlite()) {
            setUp.append(QStringLiteral("ATTACH DATABASE '%1' AS Other")
                             .arg(test->filePath(QStringLiteral("other.sqlite"))));
        } else if (test->isMariaDB()) {
            // Databases are shared by the whole server: this one is the case's own.
            space = TestDatabase::column(test->db(), QStringLiteral("SELECT DATABASE()")).value(0)
                + QStringLiteral("_other");
            setUp.append(QStringLiteral("CREATE DATABASE ") + space);
            dropAtCleanup = QStringLiteral("DROP DATABASE IF EXISTS ") + space;
        }
        table = space + QStringLiteral(".Victim");
        other = quotedName(space) + QStringLiteral(".Victim");
    } else {
        other = quotedName(other);
    }
    const QString own = quotedName(table);
    setUp += {
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(32))").arg(own),
        QStringLiteral("INSERT INTO %1 VALUES (1,'own one'),(2,'own two')").arg(own),
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(32))").arg(other),
        QStringLiteral("INSERT INTO %1 VALUES (1,'theirs'),(2,'theirs'),(3,'theirs')").arg(other)
    };
    const QString failed = run(setUp);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString otherRows = QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(other);
    const QStringList theirs(3, QStringLiteral("theirs"));

    CHECKED(showWidget(table));
    QCOMPARE(widget->findChild<QStackedWidget*>()->currentIndex(), 1);
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    QCOMPARE(ids(model()), QList<int>({ 1, 2 }));
    QCOMPARE(model()->index(0, 1).data().toString(), QStringLiteral("own one"));

    setFilter(1, 2, QStringLiteral("two"));
    QCOMPARE(ids(model()), QList<int>({ 2 }));
    setFilter(1, 2, QString());
    QCOMPARE(ids(model()), QList<int>({ 1, 2 }));

    QVERIFY(model()->setData(model()->index(0, 1), QStringLiteral("edited"), Qt::EditRole));
    QCOMPARE(TestDatabase::column(
                 test->db(), QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(own)),
        QStringList({ QStringLiteral("edited"), QStringLiteral("own two") }));
    QCOMPARE(TestDatabase::column(test->db(), otherRows), theirs);

    const QList<SQLNewEdit*> edits = widget->findChildren<SQLNewEdit*>();
    edits.at(0)->findChild<QCheckBox*>()->setChecked(true);
    edits.at(0)->valueEdit()->setValue(3);
    edits.at(1)->valueEdit()->setValue(QStringLiteral("own three"));
    QTest::mouseClick(widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3 }));
    QCOMPARE(TestDatabase::column(test->db(), otherRows), theirs);
    // The rows a relation to the table offers, as both widgets read them (in the database's
    // order, which on PostgreSQL puts the edited row last).
    ColumnProperties::RelationValues offered = SQLDatabase::getColumnValues(
        table, QStringLiteral("id"), QStringLiteral("name"), test->connectionName());
    std::sort(offered.begin(), offered.end());
    QCOMPARE(offered,
        ColumnProperties::RelationValues({ { QStringLiteral("1"), QStringLiteral("edited") },
            { QStringLiteral("2"), QStringLiteral("own two") },
            { QStringLiteral("3"), QStringLiteral("own three") } }));

    widget->tableView()->selectionModel()->select(
        model()->index(1, 0), QItemSelectionModel::Select);
    QVERIFY(QMetaObject::invokeMethod(widget.get(), "del_triggered"));
    QCOMPARE(ids(model()), QList<int>({ 1, 3 }));
    QCOMPARE(TestDatabase::column(test->db(), otherRows), theirs);
}

// Has no data function and needs no database: it checks the state of a widget that was given
// neither a table nor a connection. The local form hides the member of the same name.
void TestSqlTableWidget::formAndIcons()
{
    SQLTableWidget form;
    QCOMPARE(form.windowTitle(), QStringLiteral("SQLTableWidget"));
    QCOMPARE(form.findChild<QStackedWidget*>()->currentIndex(), 0);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("labelEmpty"))->text(),
        QStringLiteral("Table doesn`t exists!"));
    QVERIFY(form.findChild<QAction*>(QStringLiteral("actionFilter_AND"))->isChecked());
    QVERIFY(!form.findChild<QAction*>(QStringLiteral("actionFilter_OR"))->isChecked());
    QVERIFY(form.findChild<QToolButton*>(QStringLiteral("buttonFilterConfig"))->menu());
    // The pictures are looked up in the resources built into the program. A missing or misnamed
    // one does not stop the build and gives a null pixmap at run time, so each is loaded here, and
    // its name is printed when that fails.
    for (const char* name : { "configure", "edit-clear", "edit-delete", "edit-find",
             "edit-table-insert-row-below", "list-add" }) {
        const QPixmap picture(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
        QVERIFY2(!picture.isNull(), name);
        QCOMPARE(picture.size(), QSize(16, 16));
    }
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("labelNew"))->pixmap().isNull());
}

// Provides main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code, because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestSqlTableWidget)
#include "tst_sql_table_widget.moc"
