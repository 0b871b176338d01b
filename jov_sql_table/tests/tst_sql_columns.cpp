/*
 * Checks how table columns come back through Qt's SQLite, MariaDB and PostgreSQL drivers: names,
 * types, keys, nullability and defaults, plus the key and text pairs read for a relation. Every
 * data row opens a TestDatabase of its own and creates its table there before asking anything. The
 * mapping table is questioned along two paths, SQLTableWidget, which finds the database by
 * connection name, and ColumnProperties, which is handed the database itself; both must give the
 * same names in the same order. Expected types and defaults are written per driver, because the
 * same declaration is reported differently by each.
 */
#include "column_properties.h"
#include "sql_table_widget.h"
#include "test_database.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Written for MariaDB; the lower-case auto_increment becomes SQLite's keyword with
// fixAutoIncrement.
const char* const mappingTable = "CREATE TABLE mapping (\n"
                                 "  id INTEGER PRIMARY KEY auto_increment,\n"
                                 "  amount INT NOT NULL DEFAULT 7,\n"
                                 "  price DOUBLE,\n"
                                 "  label VARCHAR(40) DEFAULT 'none',\n"
                                 "  notes TEXT,\n"
                                 "  day DATE,\n"
                                 "  clock TIME,\n"
                                 "  stamp DATETIME\n"
                                 ");\n";

// Same eight column names in the same order as mappingTable, with SERIAL, DOUBLE PRECISION and
// TIMESTAMP where the types differ. The tests hold one list of names and one count for all
// drivers, so a column added to one script must be added to the other.
const char* const mappingTablePostgreSQL = "CREATE TABLE mapping (\n"
                                           "  id SERIAL PRIMARY KEY,\n"
                                           "  amount INT NOT NULL DEFAULT 7,\n"
                                           "  price DOUBLE PRECISION,\n"
                                           "  label VARCHAR(40) DEFAULT 'none',\n"
                                           "  notes TEXT,\n"
                                           "  day DATE,\n"
                                           "  clock TIME,\n"
                                           "  stamp TIMESTAMP\n"
                                           ");\n";

// The rows cover a plain text, a text with doubled quotes that is stored as Miles 'Dewey', and a
// NULL. The key is written out in each INSERT, so this script needs no variant per driver.
const char* const artistsTable = "CREATE TABLE artists (id INT PRIMARY KEY, name VARCHAR(40));\n"
                                 "INSERT INTO artists VALUES (1, 'Nina');\n"
                                 "INSERT INTO artists VALUES (2, 'Miles ''Dewey''');\n"
                                 "INSERT INTO artists VALUES (3, NULL);\n";

bool createTable(TestDatabase& test, const char* script)
{
    // This compares pointers, not text: the PostgreSQL script is chosen only when the caller
    // passes the mappingTable constant itself. A copy with equal text would be run as it stands.
    if (test.isPostgreSQL() && script == mappingTable)
        script = mappingTablePostgreSQL;
    // The last argument turns the auto_increment rewrite on for every driver but MariaDB, which
    // understands the keyword. The PostgreSQL script does not contain it, so there is nothing to
    // rewrite there.
    return SQLTableWidget::executeScript(
        QString::fromUtf8(script), test.db(), false, !test.isMariaDB());
}

} // namespace

class TestSQLColumns : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the rows, then its partner
    // runs once for each of them.
    void fieldToRecord_data();
    void fieldToRecord();
    void postgreSqlTypes_data();
    void postgreSqlTypes();
    void tableColumns_data();
    void tableColumns();
    void columnValues_data();
    void columnValues();
    void properties();
};

// Eight columns under three drivers make 24 rows. The drivers are named here instead of being
// taken from TestDatabase::drivers(), because each one has its own expected values.
void TestSQLColumns::fieldToRecord_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typeName");
    // Holds a ColumnProperties type cast to int. QFETCH must name exactly the type declared here,
    // so the enum values are cast in every row.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("autoIncrement");
    QTest::addColumn<bool>("primaryKey");
    // Follows whether the column accepts NULL, not whether it has a default: amount is NOT NULL
    // DEFAULT 7 and is expected as not optional.
    QTest::addColumn<bool>("optional");
    // An empty text means that no default is reported. QString treats null and empty as equal, so
    // either one passes the comparison.
    QTest::addColumn<QString>("defaultValue");

    using C = ColumnProperties;
    // SQLite's driver knows integers, doubles and blobs only: every other declared type is a
    // string, so dates and times are Text there. Its INTEGER PRIMARY KEY is generated and may be
    // left out; its record carries the declared defaults.
    const QString sqlite = QStringLiteral("QSQLITE");
    QTest::newRow("sqlite id") << sqlite << "id"
                               << "int" << int(C::Int) << true << true << true << "";
    QTest::newRow("sqlite amount") << sqlite << "amount"
                                   << "int" << int(C::Int) << false << false << false << "7";
    QTest::newRow("sqlite price") << sqlite << "price"
                                  << "double" << int(C::Float) << false << false << true << "";
    // The default arrives as the bare text none, without the quotes it has in the CREATE TABLE
    // statement.
    QTest::newRow("sqlite label") << sqlite << "label"
                                  << "text" << int(C::Text) << false << false << true << "none";
    QTest::newRow("sqlite notes") << sqlite << "notes"
                                  << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("sqlite day") << sqlite << "day"
                                << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("sqlite clock") << sqlite << "clock"
                                  << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("sqlite stamp") << sqlite << "stamp"
                                  << "text" << int(C::Text) << false << false << true << "";
    // MariaDB's driver reports dates and date-times with their own value types, gives no
    // defaults in its record, and a primary key is NOT NULL, so it counts as required.
    const QString mariadb = QStringLiteral("QMYSQL");
    QTest::newRow("mariadb id") << mariadb << "id"
                                << "int" << int(C::Int) << true << true << false << "";
    // Declared with DEFAULT 7 just as on SQLite, yet the expected default is empty, as the record
    // is the source here.
    QTest::newRow("mariadb amount") << mariadb << "amount"
                                    << "int" << int(C::Int) << false << false << false << "";
    QTest::newRow("mariadb price") << mariadb << "price"
                                   << "double" << int(C::Float) << false << false << true << "";
    QTest::newRow("mariadb label") << mariadb << "label"
                                   << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("mariadb notes") << mariadb << "notes"
                                   << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("mariadb day") << mariadb << "day"
                                 << "QDate" << int(C::Date) << false << false << true << "";
    // TIME values may pass 24 hours in MariaDB, so Qt's driver hands them over as strings.
    QTest::newRow("mariadb clock") << mariadb << "clock"
                                   << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("mariadb stamp")
        << mariadb << "stamp"
        << "QDateTime" << int(C::DateTime) << false << false << true << "";
    // PostgreSQL's driver gives the declared defaults; a SERIAL key's sequence makes it generated.
    const QString postgres = QStringLiteral("QPSQL");
    // The sequence behind a SERIAL key shows up as autoIncrement and not as a default text, so the
    // last value stays empty.
    QTest::newRow("postgresql id") << postgres << "id"
                                   << "int" << int(C::Int) << true << true << false << "";
    QTest::newRow("postgresql amount") << postgres << "amount"
                                       << "int" << int(C::Int) << false << false << false << "7";
    QTest::newRow("postgresql price") << postgres << "price"
                                      << "double" << int(C::Float) << false << false << true << "";
    QTest::newRow("postgresql label") << postgres << "label"
                                      << "text" << int(C::Text) << false << false << true << "none";
    QTest::newRow("postgresql notes") << postgres << "notes"
                                      << "text" << int(C::Text) << false << false << true << "";
    QTest::newRow("postgresql day") << postgres << "day"
                                    << "QDate" << int(C::Date) << false << false << true << "";
    // The one driver of the three where a TIME column is expected as a real time value; SQLite and
    // MariaDB give text for the same declaration.
    QTest::newRow("postgresql clock") << postgres << "clock"
                                      << "QTime" << int(C::Time) << false << false << true << "";
    QTest::newRow("postgresql stamp")
        << postgres << "stamp"
        << "QDateTime" << int(C::DateTime) << false << false << true << "";
}

void TestSQLColumns::postgreSqlTypes_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    using C = ColumnProperties;
    // int8 and the types without an editor of their own are edited as text: no digit or byte of
    // theirs is lost to an editor's range.
    const struct {
        // The column's name in the kinds table, used as the name of the data row too, so a failure
        // report points straight at the type concerned.
        const char* column;
        int type;
    } rows[] = { { "small", C::Int }, { "whole", C::Int }, { "big", C::Unknown },
        { "single", C::Float }, { "wide", C::Float }, { "exact", C::Float }, { "yes", C::Unknown },
        { "txt", C::Text }, { "vc", C::Text }, { "ch", C::Text }, { "d", C::Date },
        { "t", C::Time }, { "ts", C::DateTime }, { "tz", C::DateTime }, { "bin", C::Unknown },
        { "id", C::Text }, { "doc", C::Text }, { "span", C::Text }, { "addr", C::Text } };
    for (const auto& row : rows)
        QTest::newRow(row.column) << QString::fromLatin1(row.column) << row.type;
}

// The column types of PostgreSQL; a type the mapping does not know is shown and kept as text.
void TestSQLColumns::postgreSqlTypes()
{
    QFETCH(QString, column);
    QFETCH(int, type);
    // The driver is fixed, as these types are PostgreSQL's own. A plain CREATE TABLE follows for
    // every row, which works only because the database starts without a kinds table.
    TestDatabase test(QStringLiteral("QPSQL"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    QSqlQuery query(test.db());
    QVERIFY(query.exec(QStringLiteral(
        "CREATE TABLE kinds (small INT2, whole INT4, big INT8, single FLOAT4, wide FLOAT8, "
        "exact NUMERIC(30,10), yes BOOL, txt TEXT, vc VARCHAR(9), ch CHAR(3), d DATE, t TIME, "
        "ts TIMESTAMP, tz TIMESTAMPTZ, bin BYTEA, id UUID, doc JSON, span INTERVAL, addr INET)")));
    const QList<ColumnProperties> columns = ColumnProperties::fromTable(test.db(), "kinds");
    // One data row exists for each of the 19 columns. A type added to the statement needs a row in
    // postgreSqlTypes_data and a new count here, or it goes unchecked.
    QCOMPARE(columns.size(), 19);
    const auto found = std::find_if(columns.cbegin(), columns.cend(),
        [&](const ColumnProperties& c) { return c.name == column; });
    // Must come before the next line, which would otherwise dereference the end iterator when the
    // column is not found.
    QVERIFY(found != columns.cend());
    QCOMPARE(found->type, type);
}

// Runs one column through both readers: the widget gives a type name, ColumnProperties the full
// description. A failure in only one of them tells which path changed.
void TestSQLColumns::fieldToRecord()
{
    QFETCH(QString, driver);
    QFETCH(QString, column);
    QFETCH(QString, typeName);
    QFETCH(int, type);
    QFETCH(bool, autoIncrement);
    QFETCH(bool, primaryKey);
    QFETCH(bool, optional);
    QFETCH(QString, defaultValue);

    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    QVERIFY(createTable(test, mappingTable));

    SQLTableWidget widget;
    widget.setConnectionName(test.connectionName());
    // The widget knows the database by its connection name alone, so setConnectionName has to come
    // first.
    QCOMPARE(widget.getColumnType("mapping", column), typeName);

    const QList<ColumnProperties> columns = ColumnProperties::fromTable(test.db(), "mapping");
    QCOMPARE(columns.size(), 8);
    const auto found = std::find_if(columns.cbegin(), columns.cend(),
        [&](const ColumnProperties& c) { return c.name == column; });
    QVERIFY(found != columns.cend());
    QCOMPARE(found->table, QStringLiteral("mapping"));
    QCOMPARE(found->type, type);
    QCOMPARE(found->autoIncrement, autoIncrement);
    QCOMPARE(found->primaryKey, primaryKey);
    QCOMPARE(found->optional, optional);
    QCOMPARE(found->defaultValue, defaultValue);
    // A column read straight from the database starts out visible and without a relation, whatever
    // its type or driver.
    QVERIFY(found->visible);
    QVERIFY(!found->hasRelation());
}

// One row per driver that TestDatabase lists. columnValues_data calls this too, so a column added
// here reaches both tests.
void TestSQLColumns::tableColumns_data()
{
    QTest::addColumn<QString>("driver");
    for (const QString& driver : TestDatabase::drivers())
        QTest::newRow(qPrintable(driver)) << driver;
}

void TestSQLColumns::tableColumns()
{
    QFETCH(QString, driver);
    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    QVERIFY(createTable(test, mappingTable));

    SQLTableWidget widget;
    widget.setConnectionName(test.connectionName());
    const QStringList names
        = { "id", "amount", "price", "label", "notes", "day", "clock", "stamp" };
    // QStringList comparison is ordered, so the columns must come in the order of their
    // declaration, not merely be complete.
    QCOMPARE(widget.getTableColumns("mapping"), names);
    QStringList recordNames;
    for (const ColumnProperties& column : ColumnProperties::fromTable(test.db(), "mapping"))
        recordNames.append(column.name);
    QCOMPARE(recordNames, names);

    // An unknown table is answered with an empty list by both readers, not with an error the
    // caller has to handle.
    QVERIFY(widget.getTableColumns("no_such_table").isEmpty());
    QVERIFY(ColumnProperties::fromTable(test.db(), "no_such_table").isEmpty());
    // The column name must match exactly, letter case included.
    QVERIFY(widget.getColumnType("mapping", "Price").isNull());
    // Unknown columns and tables give a null string, which isNull tells apart from a type name
    // that is merely empty.
    QVERIFY(widget.getColumnType("mapping", "missing").isNull());
    QVERIFY(widget.getColumnType("no_such_table", "id").isNull());

    // The widget's own connection is used, not Qt's default one.
    widget.setConnectionName("no_such_connection");
    // The mapping table still exists in the test database, so names returned here would have come
    // through a connection other than the one set.
    QVERIFY(widget.getTableColumns("mapping").isEmpty());
}

void TestSQLColumns::columnValues_data() { tableColumns_data(); }

void TestSQLColumns::columnValues()
{
    QFETCH(QString, driver);
    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    QVERIFY(createTable(test, artistsTable));

    // Pairs of key and shown text, both as strings: the integer key 1 becomes "1", and the NULL
    // name of row 3 becomes an empty text while its row is kept.
    const ColumnProperties::RelationValues expected
        = { { "1", "Nina" }, { "2", "Miles 'Dewey'" }, { "3", "" } };
    QCOMPARE(
        SQLTableWidget::getColumnValues("artists", "id", "name", test.connectionName()), expected);

    // A closed connection is opened for the query.
    test.db().close();
    QCOMPARE(
        SQLTableWidget::getColumnValues("artists", "id", "name", test.connectionName()), expected);

    // SQLite can take an unknown name in double quotes for a string, which would give three rows
    // here. An unknown column must give none, like the unknown table and connection below.
    QVERIFY(SQLTableWidget::getColumnValues("artists", "id", "missing", test.connectionName())
                .isEmpty());
    QVERIFY(
        SQLTableWidget::getColumnValues("missing", "id", "name", test.connectionName()).isEmpty());
    QVERIFY(
        SQLTableWidget::getColumnValues("artists", "id", "name", "no_such_connection").isEmpty());
}

// Opens no database: neither the table albums nor the connection music exists, and both names must
// still be stored and read back.
void TestSQLColumns::properties()
{
    SQLTableWidget widget;
    QCOMPARE(widget.getConnectionName(), QLatin1String(QSqlDatabase::defaultConnection));
    QVERIFY(widget.getTableName().isEmpty());
    // setProperty returns true only for a property declared with Q_PROPERTY; a misspelt name would
    // create a dynamic property and return false. The getter below then shows that the value
    // reached the widget.
    QVERIFY(widget.setProperty("tableName", "albums"));
    QVERIFY(widget.setProperty("connectionName", "music"));
    QCOMPARE(widget.getTableName(), QStringLiteral("albums"));
    QCOMPARE(widget.property("connectionName").toString(), QStringLiteral("music"));
}

// Supplies main with the application object that the widgets above need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSQLColumns)
#include "tst_sql_columns.moc"
