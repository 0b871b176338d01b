/*
 * Drives an SQLTableWidget with mouse and key events against real databases, then checks both what
 * it shows and what the tables hold. A case gets its driver name from its data row, openTables()
 * creates the tables through openDriver() and run(), shows the widget and names the table, and the
 * case goes on through small accessors that look up the widget's children on each call. The
 * database and the widget are fixture members, built anew for each data row and released by
 * cleanup(). Helpers with checks inside have to be called through CHECKED, because a failed
 * QVERIFY only returns from the function it stands in.
 */
#include "sql_filter_edit.h"
#include "sql_new_edit.h"
#include "sql_table_widget.h"
#include "sql_uni_edit.h"
#include "test_database.h"
#include "test_dialect.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

// Runs a fixture helper and ends the test when one of the helper's checks failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

// Albums of artists; album 4 names an artist that does not exist.
const QStringList musicTables = {
    QStringLiteral("CREATE TABLE artists (id INTEGER PRIMARY KEY, name VARCHAR(40), formed DATE)"),
    QStringLiteral("INSERT INTO artists VALUES (1,'Nina','1954-01-01'),(2,'Miles','1944-05-26'),"
                   "(3,'Ella','1934-11-21')"),
    QStringLiteral("CREATE TABLE albums (id INTEGER PRIMARY KEY, title VARCHAR(40), "
                   "artist_id INTEGER, producer_id INTEGER, price DOUBLE)"),
    QStringLiteral("INSERT INTO albums VALUES (1,'Pastel Blues',1,1,9.5),(2,'Kind of Blue',2,2,"
                   "12.25),(3,'Ella in Berlin',3,1,7),(4,'Lost',99,1,1)"),
};

// Reads column 0 in row order, so one comparison covers both which rows are shown and how they are
// sorted. The id has to be the first column.
QList<int> ids(const QAbstractItemModel* model)
{
    QList<int> list;
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data().toInt());
    return list;
}

// Adds one data row per driver. openDriver() fetches the column by this name, and
// namesThatNeedQuotes() reads the row's tag back as the driver name.
void addDriverColumn()
{
    QTest::addColumn<QString>("driverName");
    for (const QString& name : TestDatabase::drivers())
        QTest::newRow(qPrintable(name)) << name;
}

} // namespace

// Qt Test runs the private slots as cases; the helpers under plain "private:" are left alone.
class TestSqlTableInteraction : public QObject {
    Q_OBJECT

private:
    // Null until openDriver() has run, so no helper that needs the database works before it.
    std::unique_ptr<TestDatabase> test;
    // Declared after the database, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<SQLTableWidget> widget;

    // Stops at the first statement that fails and returns its text with the driver's error; an
    // empty string means that all of them ran. Nothing is rolled back, so statements before the
    // failed one stay in effect.
    QString run(const QStringList& statements) const
    {
        QSqlQuery query(test->db());
        for (const QString& statement : statements) {
            if (!query.exec(TestDialect::statement(test->db(), statement)))
                return statement + QLatin1String(": ") + query.lastError().text();
        }
        return QString();
    }

    // QFETCH works in a helper too, as it reads the current data row; that row must have a
    // driverName column.
    void openDriver()
    {
        QFETCH(QString, driverName);
        test = std::make_unique<TestDatabase>(driverName);
        QVERIFY2(test->open(), qPrintable(test->error()));
    }

    // Leaves a visible widget with the table loaded. The statements are written in one dialect and
    // adapted here and in run().
    void openTables(const QStringList& statements, const QString& table)
    {
        CHECKED(openDriver());
        // Keys left out of an INSERT are made by the database on both.
        QStringList written = statements;
        // The match is literal: a key spelled in another way or in lower case keeps its type as
        // written.
        written.replaceInStrings(
            QStringLiteral("INTEGER PRIMARY KEY"), TestDialect::keyType(test->db()));
        const QString failed = run(written);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Comes after the inserts: the setup rows bring explicit ids such as 1 to 4, while later
        // steps add rows without one.
        QVERIFY(TestDialect::followInsertedKeys(test->db()));
        widget = std::make_unique<SQLTableWidget>();
        widget->setConnectionName(test->connectionName());
        widget->resize(700, 400);
        widget->show();
        // Clicks are aimed at positions computed from the header's geometry, which is only
        // dependable once the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        widget->setTableName(table);
        // There is no waiting here, so setTableName() has to check and load the table before it
        // returns.
        QCOMPARE(page(), 1);
    }

    // 1 when a table is shown, 0 after a name was refused.
    int page() const { return widget->findChild<QStackedWidget*>()->currentIndex(); }
    QTableView* view() const { return widget->tableView(); }
    QHeaderView* header() const { return view()->horizontalHeader(); }
    // Null if the view has a model of another type.
    QSqlQueryModel* model() const { return qobject_cast<QSqlQueryModel*>(view()->model()); }
    QString shownQuery() const { return model()->query().lastQuery(); }
    QString headerText(int section, int role = Qt::DisplayRole) const
    {
        return model()->headerData(section, Qt::Horizontal, role).toString();
    }
    // The editors in column order: both lists hold one per column.
    QList<SQLNewEdit*> newEdits() const { return widget->findChildren<SQLNewEdit*>(); }
    // The index is the column's place in the table, not its section: hiding a column shifts the
    // model's sections but leaves these lists as they are, as columnMenu() relies on.
    QList<SQLFilterEdit*> filterEdits() const { return widget->findChildren<SQLFilterEdit*>(); }
    // Asks the database directly, past the widget's model, so it proves that a change was really
    // stored.
    QStringList column(const QString& select) const
    {
        return TestDatabase::column(test->db(), select);
    }

    // In viewport coordinates with scrolling taken into account, which is what clickHeader()
    // needs. A section at 100 that is 60 wide gives x = 130.
    QPoint sectionCenter(int section) const
    {
        return QPoint(
            header()->sectionViewportPosition(section) + header()->sectionSize(section) / 2,
            header()->height() / 2);
    }
    // The header is a scroll area, so its mouse events have to go to the viewport.
    void clickHeader(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(header()->viewport(), button, {}, pos);
    }

private slots:
    // Qt Test calls this after each data row, also when a check has failed.
    void cleanup()
    {
        // A menu left open by a failed check would otherwise be taken for the next case's menu.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The widget works on the connection opened by the test database, so it goes first.
        widget.reset();
        test.reset();
    }

    // Qt Test finds the data of a case by the "_data" suffix, so each case needs a slot of its own
    // even where the rows are the same.
    void tableNameIsCheckedBeforeAnySql_data() { addDriverColumn(); }
    void tableNameIsCheckedBeforeAnySql();
    void namesThatNeedQuotes_data() { addDriverColumn(); }
    void namesThatNeedQuotes();
    void relations_data() { addDriverColumn(); }
    void relations();
    void relationWithDateDisplay_data() { addDriverColumn(); }
    void relationWithDateDisplay();
    void translations_data();
    void translations();
    void headerClicks_data();
    void headerClicks();
    void dragResizeDoesNotSort_data() { addDriverColumn(); }
    void dragResizeDoesNotSort();
    void columnMenu_data() { addDriverColumn(); }
    void columnMenu();
    void homeAndEnd_data() { addDriverColumn(); }
    void homeAndEnd();
    void rowMenu_data() { addDriverColumn(); }
    void rowMenu();
    void clearRefreshesOnce_data() { addDriverColumn(); }
    void clearRefreshesOnce();
    void untouchedNewRecordAddsNothing_data() { addDriverColumn(); }
    void untouchedNewRecordAddsNothing();
    void floatsKeepEveryDigit_data() { addDriverColumn(); }
    void floatsKeepEveryDigit();
    void committedEditClosesItsEditor_data() { addDriverColumn(); }
    void committedEditClosesItsEditor();
    void editorLinesFollowScrolling_data() { addDriverColumn(); }
    void editorLinesFollowScrolling();
};

// A name that carries SQL of its own has to lead to page 0 and leave the table in place.
void TestSqlTableInteraction::tableNameIsCheckedBeforeAnySql()
{
    // Lower case: PostgreSQL folds a name without quotes.
    CHECKED(openTables(
        { QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)") }, QStringLiteral("t")));
    widget->setTableName(QStringLiteral("t WHERE 1=0; DROP TABLE t; --"));
    QCOMPARE(page(), 0);
    // The retry runs the same name again a second later.
    QTest::qWait(1200);
    QCOMPARE(page(), 0);
    // Asked after the wait, so it covers the first attempt and the retry.
    QVERIFY(test->db().tables().contains(QStringLiteral("t")));
}

// A table and columns named with blanks and reserved words can be shown, filtered, sorted,
// added to, edited and removed from.
void TestSqlTableInteraction::namesThatNeedQuotes()
{
    // The tag is the driver name given by addDriverColumn().
    const bool mysql = QString(QTest::currentDataTag()) == QLatin1String("QMYSQL");
    const QChar q = mysql ? QLatin1Char('`') : QLatin1Char('"');
    // The quoted form is for the SQL written here; the widget is given the bare name and has to
    // quote it itself.
    const QString table = q + QStringLiteral("order lines") + q;
    CHECKED(openTables({ QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2group%2 "
                                        "VARCHAR(10), %2unit price%2 INTEGER)")
                               .arg(table, q),
                           QStringLiteral("INSERT INTO %1 VALUES (1,'a',5),(2,'b',7)").arg(table) },
        QStringLiteral("order lines")));
    QCOMPARE(ids(model()), QList<int>({ 1, 2 }));

    // The first click sorts by price upwards, the second downwards, so 7 comes before 5 and the
    // ids read 2, 1. The pause keeps the second click from counting as part of a double click.
    clickHeader(sectionCenter(2));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    clickHeader(sectionCenter(2));
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    QCOMPARE(ids(model()), QList<int>({ 2, 1 }));

    filterEdits().at(1)->findChild<SQLUniEdit*>()->setValue(QStringLiteral("a"));
    QCOMPARE(ids(model()), QList<int>({ 1 }));
    // With the filter left on, row 2 would not be shown and the search for its position below
    // would give -1.
    filterEdits().at(1)->clear();

    // Only this column gets a value: the id is left to the database and the price stays NULL.
    newEdits().at(1)->valueEdit()->setValue(QStringLiteral("c"));
    QTest::mouseClick(widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
    QCOMPARE(column(QStringLiteral("SELECT %1group%1 FROM %2 ORDER BY id").arg(q).arg(table)),
        QStringList({ "a", "b", "c" }));

    // PostgreSQL sorts the new row's NULL price first when descending, the others last.
    const int rowOfTwo = int(ids(model()).indexOf(2));
    // The change is written to the database at once; the next check reads it there.
    QVERIFY(model()->setData(model()->index(rowOfTwo, 2), 70, Qt::EditRole));
    QCOMPARE(column(QStringLiteral("SELECT %1unit price%1 FROM %2 WHERE id=2").arg(q).arg(table)),
        QStringList({ "70" }));
    // Lets pending events run before the row is looked up, since the selection that follows goes
    // by position.
    QTRY_COMPARE(model()->rowCount(), 3);
    view()->selectRow(int(ids(model()).indexOf(2)));
    // Called by name, so it has to stay a slot or be invokable; invokeMethod() returns false when
    // it finds no such method.
    QVERIFY(QMetaObject::invokeMethod(widget.get(), "del_triggered"));
    QCOMPARE(column(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table)),
        QStringList({ "1", "3" }));
}

// A relation shows a column of another table in place of the key. The case goes from a refused
// relation to one, then to two on the same table, and back to none.
void TestSqlTableInteraction::relations()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    // Differs from the real column only in case. The call has to return false and leave the shown
    // rows alone.
    QVERIFY(!widget->addRelation(
        QStringLiteral("Artist_ID"), QStringLiteral("artists"), "id", QStringLiteral("name")));
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3, 4 }));

    QVERIFY(widget->addRelation(
        QStringLiteral("artist_id"), QStringLiteral("artists"), "id", QStringLiteral("name")));
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    // Album 4 has no artist: the join leaves it out.
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3 }));
    // Row 1 is album 2, whose artist_id of 2 stands for Miles.
    QCOMPARE(model()->index(1, 2).data().toString(), QStringLiteral("Miles"));
    // The new-record and filter editors of the column offer the artists.
    auto* box = newEdits().at(2)->findChild<QComboBox*>();
    QVERIFY(box);
    // The entries follow the artists' ids; sorted by name, the last one would be Nina.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(2), QStringLiteral("Ella"));
    // The search goes through SQLUniEdit because the filter editor has another combo box of its
    // own, for the comparison.
    QVERIFY(filterEdits().at(2)->findChild<SQLUniEdit*>()->findChild<QComboBox*>());

    // Both relations lead to artists, so the query has to tell two joins of one table apart, while
    // tableNames() lists it once.
    QVERIFY(widget->addRelation(
        QStringLiteral("producer_id"), QStringLiteral("artists"), "id", QStringLiteral("name")));
    QCOMPARE(widget->tableNames(), QStringLiteral("albums,artists"));
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));

    // A new table check reads the columns afresh: the relations are gone.
    widget->setTableName(QStringLiteral("albums"));
    QCOMPARE(widget->tableNames(), QStringLiteral("albums"));
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3, 4 }));
    QVERIFY(!newEdits().at(2)->findChild<QComboBox*>());
}

// A filter on a related column compares the displayed value, not the key: Miles's date leaves just
// album 2.
void TestSqlTableInteraction::relationWithDateDisplay()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    QVERIFY(widget->addRelation(
        QStringLiteral("artist_id"), QStringLiteral("artists"), "id", QStringLiteral("formed")));
    auto* box = filterEdits().at(2)->findChild<SQLUniEdit*>()->findChild<QComboBox*>();
    QVERIFY(box);
    // findText() gives -1 for a date that is not listed, and the box accepts that as "no entry";
    // the next check catches it.
    box->setCurrentIndex(box->findText(QStringLiteral("1944-05-26")));
    QVERIFY(box->currentIndex() >= 0);
    // This is the filter's own box, not the one with the dates: findChild() prefers the nearer
    // descendant. Entry 1 gives the "=" seen in the condition below.
    filterEdits().at(2)->findChild<QComboBox*>()->setCurrentIndex(1);
    QCOMPARE(widget->columnFilters(), QStringLiteral("(artists.formed='1944-05-26')"));
    QVERIFY2(!model()->lastError().isValid(), qPrintable(model()->lastError().text()));
    QCOMPARE(ids(model()), QList<int>({ 2 }));
}

// text and tooltip are what the header should show in the end. An empty fixed text does not count,
// so the file's "Title" and "from file" remain.
void TestSqlTableInteraction::translations_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<bool>("fixedFirst");
    QTest::addColumn<QString>("fixedText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("QSQLITE fixed added first") << "QSQLITE" << true << "Fixed"
                                               << "Fixed"
                                               << "fix";
    QTest::newRow("QSQLITE fixed added last") << "QSQLITE" << false << "Fixed"
                                              << "Fixed"
                                              << "fix";
    QTest::newRow("QSQLITE empty fixed text") << "QSQLITE" << false << ""
                                              << "Title"
                                              << "from file";
    QTest::newRow("QMYSQL fixed added first") << "QMYSQL" << true << "Fixed"
                                              << "Fixed"
                                              << "fix";
}

// A fixed translation wins over one from a file whichever was added first, unless its text is
// empty.
void TestSqlTableInteraction::translations()
{
    QFETCH(bool, fixedFirst);
    QFETCH(QString, fixedText);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    // A line gives the column, its text and, after "#", its tooltip. price stands there twice: the
    // later line wins, and its quotes are not part of the text.
    QVERIFY(test->writeFile(QStringLiteral("albums.tr"),
        "title = Title   # from file\nprice = Price # in euro\nprice = \"Price (€)\" # later\n"));
    const QString file = test->filePath(QStringLiteral("albums.tr"));

    widget->addTranslation(file);
    // Not before the next refresh.
    QCOMPARE(headerText(1), QStringLiteral("title"));
    widget->updateTable();
    QCOMPARE(headerText(1), QStringLiteral("Title"));
    QCOMPARE(headerText(4), QString::fromUtf8("Price (€)"));
    QCOMPARE(headerText(4, Qt::ToolTipRole), QStringLiteral("later"));

    // Reading the file again after the fixed text must not overwrite it.
    if (fixedFirst) {
        widget->setTableName(QStringLiteral("albums"));
        widget->addFixedColumnTranslation(QStringLiteral("title"), fixedText, "fix");
        widget->addTranslation(file);
        widget->updateTable();
    } else {
        // No updateTable() follows: unlike a file, a fixed translation has to reach the header at
        // once.
        widget->addFixedColumnTranslation(QStringLiteral("title"), fixedText, "fix");
    }
    QCOMPARE(headerText(1), text);
    QCOMPARE(headerText(1, Qt::ToolTipRole), tooltip);
    QCOMPARE(widget->trColumn(QStringLiteral("title")), qMakePair(text, tooltip));
    // A new table keeps both kinds of translation.
    widget->setTableName(QStringLiteral("albums"));
    QCOMPARE(headerText(1), text);
}

// clicks is a list of steps split at blanks: a number clicks that section, "pause" waits out the
// double-click interval, and "double" and "border" bring their own positions. The other columns
// hold the expected number of sort changes and the final section and order.
void TestSqlTableInteraction::headerClicks_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("sorts");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("order");
    const int asc = Qt::AscendingOrder;
    const int desc = Qt::DescendingOrder;
    for (const QString& d : TestDatabase::drivers()) {
        QTest::addRow("%s: click", qPrintable(d)) << d << "1" << 1 << 1 << asc;
        QTest::addRow("%s: click twice", qPrintable(d)) << d << "1 pause 1" << 2 << 1 << desc;
        QTest::addRow("%s: three times", qPrintable(d))
            << d << "1 pause 1 pause 1" << 3 << 1 << asc;
        QTest::addRow("%s: another section", qPrintable(d)) << d << "1 pause 2" << 2 << 2 << asc;
        QTest::addRow("%s: double click", qPrintable(d)) << d << "double 1" << 1 << 1 << asc;
        QTest::addRow("%s: near a border", qPrintable(d)) << d << "border 1" << 0 << 0 << asc;
    }
}

void TestSqlTableInteraction::headerClicks()
{
    QFETCH(QString, clicks);
    QFETCH(int, sorts);
    QFETCH(int, section);
    QFETCH(int, order);
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    // Created after the table is loaded, so the sorting set up by then is not counted.
    QSignalSpy sorted(header(), &QHeaderView::sortIndicatorChanged);
    QWidget* headerViewport = header()->viewport();
    for (const QString& step : clicks.split(QLatin1Char(' '))) {
        if (step == QLatin1String("pause")) {
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        } else if (step == QLatin1String("double")) {
            QTest::mouseDClick(headerViewport, Qt::LeftButton, {}, sectionCenter(1));
        } else if (step == QLatin1String("border")) {
            // Two pixels before section 2 is still inside section 1, but where a press takes hold
            // of the border to resize.
            const int border = header()->sectionViewportPosition(2);
            clickHeader(QPoint(border - 2, header()->height() / 2));
        } else {
            clickHeader(sectionCenter(step.toInt()));
        }
    }
    QCOMPARE(sorted.count(), sorts);
    QCOMPARE(header()->sortIndicatorSection(), section);
    QCOMPARE(int(header()->sortIndicatorOrder()), order);
    // Indexed by section, so a data row that ends on section 3 or above needs more names here.
    const QString names[] = { "id", "title", "artist_id" };
    // The sort has to be done by the database. For "1 pause 2" the query ends in " ORDER BY
    // albums.artist_id ASC;".
    QVERIFY2(shownQuery().endsWith(
                 QStringLiteral(" ORDER BY albums.%1 %2;")
                     .arg(names[section], order == Qt::AscendingOrder ? "ASC" : "DESC")),
        qPrintable(shownQuery()));
}

// Dragging a border widens the section and both editors under it, and the release must not pass
// for a click that sorts.
void TestSqlTableInteraction::dragResizeDoesNotSort()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    QSignalSpy sorted(header(), &QHeaderView::sortIndicatorChanged);
    const int before = header()->sectionSize(1);
    const int border = header()->sectionViewportPosition(2) - 1;
    const int y = header()->height() / 2;
    QWidget* headerViewport = header()->viewport();
    QTest::mousePress(headerViewport, Qt::LeftButton, {}, QPoint(border, y));
    // The width follows the distance from the press, so the two moves end at 40 more, not at 20 +
    // 40.
    QTest::mouseMove(headerViewport, QPoint(border + 20, y));
    QTest::mouseMove(headerViewport, QPoint(border + 40, y));
    QTest::mouseRelease(headerViewport, Qt::LeftButton, {}, QPoint(border + 40, y));
    QCOMPARE(header()->sectionSize(1), before + 40);
    QCOMPARE(sorted.count(), 0);
    QCOMPARE(newEdits().at(1)->width(), before + 40);
    QCOMPARE(filterEdits().at(1)->width(), before + 40);
}

// The header's menu has one entry per column in table order, and triggering an entry hides or
// shows that column.
void TestSqlTableInteraction::columnMenu()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    widget->addFixedColumnTranslation(QStringLiteral("price"), "Price", "in euro");
    QSignalSpy sorted(header(), &QHeaderView::sortIndicatorChanged);
    // The menu is looked up once the click has returned, so it must not be run in a blocking event
    // loop.
    clickHeader(sectionCenter(1), Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(sorted.count(), 0);
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions.at(4)->text(), QStringLiteral("Price"));
    QCOMPARE(actions.at(4)->toolTip(), QStringLiteral("in euro"));
    QVERIFY(actions.at(2)->isChecked());

    // Hides artist_id: producer_id moves up to section 2, while editor 2 still belongs to
    // artist_id and is hidden with it.
    actions.at(2)->trigger();
    menu->close();
    QCOMPARE(model()->columnCount(), 4);
    QCOMPARE(headerText(2), QStringLiteral("producer_id"));
    QVERIFY(newEdits().at(2)->isHidden());
    QVERIFY(filterEdits().at(2)->isHidden());

    clickHeader(sectionCenter(1), Qt::RightButton);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(!menu->actions().at(2)->isChecked());
    menu->actions().at(2)->trigger();
    menu->close();
    QCOMPARE(model()->columnCount(), 5);
    QCOMPARE(headerText(2), QStringLiteral("artist_id"));
    QVERIFY(!newEdits().at(2)->isHidden());
    // The editors have to take on the width of the section that came back.
    QCOMPARE(newEdits().at(2)->width(), header()->sectionSize(2));
    QCOMPARE(filterEdits().at(2)->width(), header()->sectionSize(2));
}

// End and Home select the last and the first row, here 3 and 0 of four albums; with no rows they
// have to select nothing.
void TestSqlTableInteraction::homeAndEnd()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_End);
    QCOMPARE(view()->selectionModel()->selectedRows(0).size(), 1);
    QCOMPARE(view()->selectionModel()->selectedRows(0).first().row(), 3);
    QTest::keyClick(view(), Qt::Key_Home);
    QCOMPARE(view()->selectionModel()->selectedRows(0).first().row(), 0);

    // Deletes behind the widget's back, so the model only learns of it from updateTable().
    QCOMPARE(run({ QStringLiteral("DELETE FROM albums") }), QString());
    widget->updateTable();
    view()->clearSelection();
    QTest::keyClick(view(), Qt::Key_End);
    QTest::keyClick(view(), Qt::Key_Home);
    QVERIFY(view()->selectionModel()->selectedRows(0).isEmpty());
}

void TestSqlTableInteraction::rowMenu()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    const QPoint cell = view()->visualRect(model()->index(1, 1)).center();
    // Only the press is sent: the menu has to open on it, without waiting for the release.
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, cell);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Remove selected"));
    menu->close();
    // The press still reaches the view.
    QCOMPARE(view()->currentIndex().row(), 1);

    // When read-only, the same press opens no menu, and adding is disabled as well.
    widget->setReadOnly(true);
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, cell);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!widget->findChild<QToolButton*>(QStringLiteral("buttonAdd"))->isEnabled());
}

// "Blue" is part of two titles, albums 1 and 2, and the price of 9.5 narrows them down to album 1.
void TestSqlTableInteraction::clearRefreshesOnce()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    filterEdits().at(1)->findChild<SQLUniEdit*>()->setValue(QStringLiteral("Blue"));
    filterEdits().at(4)->findChild<SQLUniEdit*>()->setValue(9.5);
    QCOMPARE(ids(model()), QList<int>({ 1 }));
    // Each refresh resets the model once, so clearing the two filters one by one would count 2.
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    widget->findChild<QAction*>(QStringLiteral("actionFiltersClear"))->trigger();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(ids(model()), QList<int>({ 1, 2, 3, 4 }));
    for (SQLFilterEdit* edit : filterEdits())
        QCOMPARE(edit->findChild<QComboBox*>()->currentText(), QStringLiteral(" "));
}

void TestSqlTableInteraction::untouchedNewRecordAddsNothing()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    QToolButton* add = widget->findChild<QToolButton*>(QStringLiteral("buttonAdd"));
    // Has to be set before the click. It also makes the message a requirement: the case fails if
    // it does not come.
    QTest::ignoreMessage(
        QtDebugMsg, "[INSERT] Nothing added: no column of the new record has a value");
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM albums")), QStringList({ "4" }));

    // A changed value counts; the other editors' starting values (0) stay out.
    newEdits().at(1)->valueEdit()->setValue(QStringLiteral("New"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM albums WHERE title='New' AND artist_id IS "
                                   "NULL AND price IS NULL")),
        QStringList({ "1" }));
    // So does a starting value whose box the user checks.
    QCheckBox* check = newEdits().at(3)->findChild<QCheckBox*>();
    // Two clicks bring the box back to where it was, so it is the clicking itself that makes the
    // value count.
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(check->isChecked());
    QTest::mouseClick(add, Qt::LeftButton);
    // The title editor still holds "New" from the add before. That earlier row has no producer, so
    // the count is 1, not 2.
    QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM albums WHERE title='New' AND "
                                   "producer_id=0")),
        QStringList({ "1" }));
}

// The values break under short formats: six significant digits make 12345.67 into 12345.7, and
// fixed notation makes 1e-300 into 0. QCOMPARE on doubles tolerates a relative difference of about
// 1e-12, far below such losses.
void TestSqlTableInteraction::floatsKeepEveryDigit()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    SQLUniEdit* price = newEdits().at(4)->valueEdit();
    int id = 10;
    for (const double value : { 12345.67, 1e-300, 0.1, 1234567.89 }) {
        // The ids start at 10, clear of the setup's 1 to 4. After the increment, id - 1 is the row
        // just added.
        newEdits().at(0)->valueEdit()->setValue(id++);
        newEdits().at(0)->findChild<QCheckBox*>()->setChecked(true);
        price->setValue(value);
        QTest::mouseClick(
            widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
        QSqlQuery query(test->db());
        QVERIFY(query.exec(QStringLiteral("SELECT price FROM albums WHERE id=%1").arg(id - 1)));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDouble(), value);
    }
    // The filter finds the row by the exact value.
    SQLFilterEdit* filter = filterEdits().at(4);
    filter->findChild<SQLUniEdit*>()->setValue(12345.67);
    QCOMPARE(ids(model()), QList<int>({ 10 }));
}

// Committing a cell has to store the value and close the editor exactly once, with no complaint
// from the view.
void TestSqlTableInteraction::committedEditClosesItsEditor()
{
    CHECKED(openTables(musicTables, QStringLiteral("albums")));
    // Set before the edit starts; from here on, a warning that contains "closeEditor" fails the
    // case.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("closeEditor")));
    view()->edit(model()->index(0, 1));
    auto* editor = view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("Changed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(model()->index(0, 1).data().toString(), QStringLiteral("Changed"));
    // The view deletes a closed editor through the event loop, so it may still be found for a
    // moment.
    QTRY_VERIFY(!view()->viewport()->findChild<QLineEdit*>());
    QCOMPARE(
        column(QStringLiteral("SELECT title FROM albums WHERE id=1")), QStringList({ "Changed" }));
}

// The new-record and filter lines stand apart from the table but have to move sideways with its
// columns.
void TestSqlTableInteraction::editorLinesFollowScrolling()
{
    QStringList definitions;
    // With the id in front these make 13 columns, sections 0 to 12, too wide for the window; the
    // 60 rows below make it too tall as well.
    for (int i = 0; i < 12; ++i)
        definitions.append(QStringLiteral("c%1 VARCHAR(40)").arg(i));
    QStringList rows;
    // Each value brings its comma along, so the id needs none: "(1,'a wide value of text',...)".
    for (int r = 1; r <= 60; ++r)
        rows.append(QStringLiteral("(%1%2)").arg(r).arg(
            QStringLiteral(",'a wide value of text'").repeated(12)));
    CHECKED(
        openTables({ QStringLiteral("CREATE TABLE wide (id INTEGER PRIMARY KEY, %1)")
                           .arg(definitions.join(QLatin1Char(','))),
                       QStringLiteral("INSERT INTO wide VALUES ") + rows.join(QLatin1Char(',')) },
            QStringLiteral("wide")));
    // The vertical bar narrows the viewport and so changes the horizontal range, which is read
    // next.
    QTRY_VERIFY(view()->verticalScrollBar()->isVisible());
    QScrollBar* bar = view()->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // How far an editor stands from its section: the same at every scroll position.
    auto offsets = [this](int section) {
        // Compared in global coordinates, because the header and the editors have different
        // parents. This also works for sections scrolled out of view, whose position may be
        // negative.
        const int sectionX
            = header()
                  ->viewport()
                  ->mapToGlobal(QPoint(header()->sectionViewportPosition(section), 0))
                  .x();
        return QPair<int, int>(newEdits().at(section)->mapToGlobal(QPoint(0, 0)).x() - sectionX,
            filterEdits().at(section)->mapToGlobal(QPoint(0, 0)).x() - sectionX);
    };
    QTest::qWait(50); // the layouts settle
    // Section 1 before any scrolling is the reference. Its new-record editor may be up to two
    // pixels off; later positions have to match exactly.
    const QPair<int, int> start = offsets(1);
    QVERIFY(qAbs(start.first) <= 2);
    for (const int value : { bar->maximum() / 2, bar->maximum() }) {
        bar->setValue(value);
        QTest::qWait(20);
        // One section in the middle and the last one, where an error that adds up over the columns
        // or shows only at the far end would be seen.
        for (int section : { 5, 12 })
            QCOMPARE(offsets(section), start);
    }
}

// Supplies a main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSqlTableInteraction)
#include "tst_sql_table_interaction.moc"
