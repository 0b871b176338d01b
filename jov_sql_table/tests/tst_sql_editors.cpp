/*
 * Checks the SQL text that the value editor and the filter editor build, the check box of the
 * new-record editor, and the stepping of decimal text in the float spin box. The literal and
 * condition tests run once per driver of the test database: a data function lists inputs with the
 * text expected for each database, and the test opens that driver, builds the editor on its
 * connection and compares. The relation reload runs on SQLite, while the remaining tests open no
 * database. Editors are found as children of the widget under test, so these tests depend on how
 * the widgets are nested.
 */
#include "sql_filter_edit.h"
#include "sql_float_spin_box.h"
#include "sql_new_edit.h"
#include "sql_uni_edit.h"
#include "test_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// The first and third arguments are the table and the column name, which is why the conditions
// expected below begin with t.c. The defaults describe an optional column that is no key.
ColumnProperties column(const QString& typeName, bool primaryKey = false, bool optional = true)
{
    return ColumnProperties(
        QStringLiteral("t"), typeName, QStringLiteral("c"), QString(), false, primaryKey, optional);
}

// The choices are given in memory, so an editor built from this has two items without a query. The
// second label holds a quote, so a literal made from it shows whether the quote is doubled.
ColumnProperties relatedColumn()
{
    ColumnProperties related = column(QStringLiteral("int"));
    related.relationTable = QStringLiteral("colours");
    related.relationKey = QStringLiteral("id");
    related.relationDisplay = QStringLiteral("label");
    related.relationDisplayType = ColumnProperties::Text;
    related.relationValues = { qMakePair(QStringLiteral("1"), QStringLiteral("red")),
        qMakePair(QStringLiteral("2"), QStringLiteral("gr'een")) };
    return related;
}

} // namespace

// The database is opened per test or data row and dropped in cleanup(), so no state passes from
// one row to the next.
class TestSqlEditors : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> test;
    // Editors that need no database get a name under which no connection is registered.
    QString connection = QStringLiteral("none");

    // Sets the connection name last, from the opened database, so an editor has to be built after
    // this call to work on it.
    void openDriver(const QString& driver)
    {
        test = std::make_unique<TestDatabase>(driver);
        QVERIFY2(test->open(), qPrintable(test->error()));
        connection = test->connectionName();
    }

    static void addDriverColumn() { QTest::addColumn<QString>("driver"); }

private slots:
    // Qt Test calls this after each data row as well as after each plain test. Putting the name
    // back matters because a test that opens no database would otherwise get the name of a
    // connection that is gone.
    void cleanup()
    {
        test.reset();
        connection = QStringLiteral("none");
    }

    void valueLiteral_data();
    void valueLiteral();
    void filterCondition_data();
    void filterCondition();
    void typingSwitchesOperatorOn_data();
    void typingSwitchesOperatorOn();
    void relatedEditor();
    void relationReloadKeepsIndex();
    void newEditInclusion();
    void decimalStepping_data();
    void decimalStepping();
};

// Each row carries the expected text for both kinds of literal, and the test picks the one that
// fits its driver.
void TestSqlEditors::valueLiteral_data()
{
    addDriverColumn();
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("mariadb");

    struct Row {
        const char* tag;
        const char* typeName;
        QVariant input;
        const char* sqlite;
        const char* mariadb;
    };
    // The backslash row shows why MariaDB needs its own column. With just the quote doubled, it
    // would read \' in 'a\'' as an escaped quote and the next quote as the end of the literal, so
    // the rest would run as SQL. Doubling the backslash too gives 'a\\'', which stays one literal.
    const Row rows[] = {
        { "text with quote", "varchar(20)", QStringLiteral("ab'c"), "'ab''c'", "'ab''c'" },
        { "backslash before quote", "text", QStringLiteral("a\\' OR 1=1 -- "), "'a\\'' OR 1=1 -- '",
            "'a\\\\'' OR 1=1 -- '" },
        { "empty text is no value", "text", QString(), "", "" },
        { "int", "int", 42, "42", "42" },
        { "negative int", "int", -7, "-7", "-7" },
        // The shortest text that reads back as the same double: no digit is lost.
        { "float keeps every digit", "double", 1234567.89, "1234567.89", "1234567.89" },
        { "float 12345.67", "double", 12345.67, "12345.67", "12345.67" },
        { "float 0.1", "double", 0.1, "0.1", "0.1" },
        { "float 1e-300", "double", 1e-300, "1e-300", "1e-300" },
        { "float -2.5e+299", "double", -2.5e299, "-2.5e+299", "-2.5e+299" },
        // A DECIMAL read exactly comes as text: more digits than a double holds, its zeros kept.
        { "decimal text keeps every digit", "double", QStringLiteral("123456789012345.123456"),
            "123456789012345.123456", "123456789012345.123456" },
        { "decimal text keeps its zeros", "double", QStringLiteral("12.50"), "12.50", "12.50" },
        { "date", "date", QDate(2024, 3, 5), "'2024-03-05'", "'2024-03-05'" },
        { "time", "time", QTime(7, 8, 9), "'07:08:09'", "'07:08:09'" },
        { "datetime", "datetime", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)),
            "'2024-03-05 07:08:09'", "'2024-03-05 07:08:09'" },
        { "unknown type quoted", "qlonglong", QStringLiteral("12"), "'12'", "'12'" },
    };
    // The driver name is part of the tag, so the same case has a different tag on each driver.
    for (const QString& driver : TestDatabase::drivers()) {
        for (const Row& row : rows) {
            QTest::addRow("%s: %s", qPrintable(driver), row.tag)
                << driver << QString::fromLatin1(row.typeName) << row.input
                << QString::fromLatin1(row.sqlite) << QString::fromLatin1(row.mariadb);
        }
    }
}

void TestSqlEditors::valueLiteral()
{
    QFETCH(QString, driver);
    openDriver(driver);
    QFETCH(QString, typeName);
    QFETCH(QVariant, input);
    QFETCH(QString, sqlite);
    QFETCH(QString, mariadb);

    SQLUniEdit edit(column(typeName), connection);
    edit.setValue(input);
    // PostgreSQL's literals are standard strings, as SQLite's.
    const QString expected = driver == QLatin1String("QMYSQL") ? mariadb : sqlite;
    // The numeric rows expect bare digits and the text, date and time rows a quoted literal. A
    // type name the editor does not know, as in the last row, is treated as text.
    QCOMPARE(edit.value(true), expected);
    // Comparing a null QString with an empty one succeeds, so the comparison above cannot tell
    // them apart. No value has to be a null string, which this line checks separately.
    QCOMPARE(edit.value(true).isNull(), expected.isEmpty());
}

// The op column is an index into the filter's operator box: 0 is no condition, 1 equal, 2
// approximate, 3 not equal, and 4 to 7 the four order comparisons. A change to the order of the
// operators has to be repeated here.
void TestSqlEditors::filterCondition_data()
{
    addDriverColumn();
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("mariadb");
    QTest::addColumn<QString>("postgresql");

    struct Row {
        const char* tag;
        const char* typeName;
        int op;
        QVariant input;
        const char* sqlite;
        const char* mariadb;
        // Where it differs from SQLite's.
        const char* postgresql = nullptr;
    };
    // One typed backslash in a LIKE condition ends up as one on SQLite, whose LIKE has no escape
    // character by default. It becomes two on PostgreSQL, for the pattern, and four on MariaDB,
    // doubled for the pattern and then doubled again for the literal.
    const Row rows[] = {
        { "off", "int", 0, 5, "", "" },
        { "equal", "int", 1, 5, "t.c=5", "t.c=5" },
        { "approx on number is equal", "int", 2, 5, "t.c=5", "t.c=5" },
        { "not equal", "int", 3, 5, "t.c!=5", "t.c!=5" },
        { "greater", "double", 4, 2.5, "t.c>2.5", "t.c>2.5" },
        { "greater or equal", "int", 5, 5, "t.c>=5", "t.c>=5" },
        { "less", "int", 6, 5, "t.c<5", "t.c<5" },
        { "less or equal", "int", 7, 5, "t.c<=5", "t.c<=5" },
        { "like with quote", "text", 2, QStringLiteral("ab'c"), "t.c LIKE '%ab''c%'",
            "t.c LIKE '%ab''c%'" },
        // MariaDB reads the backslash once in the literal and once in the
        // pattern.
        { "like with backslash", "text", 2, QStringLiteral("a\\' OR 1=1 -- "),
            "t.c LIKE '%a\\'' OR 1=1 -- %'", "t.c LIKE '%a\\\\\\\\'' OR 1=1 -- %'",
            // PostgreSQL reads it in the pattern only: its literals are standard strings.
            "t.c LIKE '%a\\\\'' OR 1=1 -- %'" },
        { "text equal", "text", 1, QStringLiteral("x"), "t.c='x'", "t.c='x'" },
        { "date greater", "date", 4, QDate(2024, 1, 31), "t.c>'2024-01-31'", "t.c>'2024-01-31'" },
        { "empty text gives no condition", "text", 1, QString(), "", "" },
    };
    for (const QString& driver : TestDatabase::drivers()) {
        for (const Row& row : rows) {
            // A row without its own PostgreSQL text falls back to the SQLite text, which is why
            // that member defaults to null.
            QTest::addRow("%s: %s", qPrintable(driver), row.tag)
                << driver << QString::fromLatin1(row.typeName) << row.op << row.input
                << QString::fromLatin1(row.sqlite) << QString::fromLatin1(row.mariadb)
                << QString::fromLatin1(row.postgresql ? row.postgresql : row.sqlite);
        }
    }
}

void TestSqlEditors::filterCondition()
{
    QFETCH(QString, driver);
    openDriver(driver);
    QFETCH(QString, typeName);
    QFETCH(int, op);
    QFETCH(QVariant, input);
    QFETCH(QString, sqlite);
    QFETCH(QString, mariadb);
    QFETCH(QString, postgresql);

    SQLFilterEdit filter(column(typeName), connection);
    // The value goes in first because setting it can switch the operator on by itself. The index
    // set afterwards then decides, so the row with index 0 has the value 5 and still must give no
    // condition.
    filter.findChild<SQLUniEdit*>()->setValue(input);
    filter.findChild<QComboBox*>()->setCurrentIndex(op);
    const QString expected = driver == QLatin1String("QMYSQL")
        ? mariadb
        : (driver == QLatin1String("QPSQL") ? postgresql : sqlite);
    QCOMPARE(filter.filter(), expected);
}

// The expected number is the operator index that the filter picks by itself once a value arrives.
void TestSqlEditors::typingSwitchesOperatorOn_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("expected");
    QTest::newRow("text column gets approx") << QStringLiteral("varchar(10)") << 2;
    QTest::newRow("other column gets equal") << QStringLiteral("int") << 1;
}

void TestSqlEditors::typingSwitchesOperatorOn()
{
    QFETCH(QString, typeName);
    QFETCH(int, expected);

    SQLFilterEdit filter(column(typeName), connection);
    QComboBox* operators = filter.findChild<QComboBox*>();
    // The count and the two texts pin down the indexes that the data rows use as plain numbers.
    QCOMPARE(operators->count(), 8);
    QCOMPARE(operators->itemText(0), QStringLiteral(" "));
    QCOMPARE(operators->itemText(2), QStringLiteral("≈"));
    QSignalSpy changed(&filter, &SQLFilterEdit::filterChanged);
    filter.findChild<SQLUniEdit*>()->setValue(QStringLiteral("7"));
    QCOMPARE(operators->currentIndex(), expected);
    // The number of signals is left open, because a new value and the operator switched on by it
    // may each be reported.
    QVERIFY(changed.count() >= 1);

    // Emptying the value keeps the operator; the filter only has no condition.
    operators->setCurrentIndex(3);
    filter.findChild<SQLUniEdit*>()->setValue(QString());
    QCOMPARE(operators->currentIndex(), 3);
    // The check for an empty filter without clear() is made for the text column alone.
    if (typeName != QLatin1String("int"))
        QCOMPARE(filter.filter(), QString());
    // Index 0 turns the condition off whatever the value editor holds, so this check applies to
    // both column types.
    filter.clear();
    QCOMPARE(operators->currentIndex(), 0);
    QCOMPARE(filter.filter(), QString());
}

// Covers the two forms of a relation value: value(true) gives the key, unquoted here since the
// column is an int, and value(false) gives the label as a quoted text.
void TestSqlEditors::relatedEditor()
{
    SQLUniEdit edit(relatedColumn(), connection);
    QComboBox* box = edit.findChild<QComboBox*>();
    QVERIFY(box);
    QVERIFY(!edit.findChild<QSpinBox*>());
    QCOMPARE(box->count(), 2);
    box->setCurrentIndex(1);
    QCOMPARE(edit.value(true), QStringLiteral("2"));
    QCOMPARE(edit.value(false), QStringLiteral("'gr''een'"));
    // A label is not taken as a value to select: "red" belongs to index 0, yet the box stays at
    // index 1.
    edit.setValue(QStringLiteral("red"));
    QCOMPARE(box->currentIndex(), 1);

    SQLFilterEdit filter(relatedColumn(), connection);
    // The filter of a relation column holds two combo boxes, the operators and the choices. The
    // second is therefore looked up inside the SQLUniEdit.
    QComboBox* operators = filter.findChildren<QComboBox*>().first();
    QComboBox* values = filter.findChild<SQLUniEdit*>()->findChild<QComboBox*>();
    values->setCurrentIndex(1);
    QCOMPARE(operators->currentIndex(), 1);
    // The condition compares the label column of the related table, not the key in t.c, so a query
    // using it has to include that table. Choosing an item had already set the operator to equal.
    QCOMPARE(filter.filter(), QStringLiteral("colours.label='gr''een'"));
    filter.clear();
    QCOMPARE(operators->currentIndex(), 0);
    // Clearing resets the operator but leaves the chosen item in place.
    QCOMPARE(values->currentIndex(), 1);
}

// Pressing the mouse on the box reloads the choices from the database. The two items in memory
// become the three table rows, and the text at index 1 changes from gr'een to green. The index has
// to stay and no valueChanged may be sent, since the user has chosen nothing.
void TestSqlEditors::relationReloadKeepsIndex()
{
    openDriver(QStringLiteral("QSQLITE"));
    QSqlQuery query(test->db());
    QVERIFY(
        query.exec(QStringLiteral("CREATE TABLE colours (id INTEGER PRIMARY KEY, label TEXT)")));
    QVERIFY(
        query.exec(QStringLiteral("INSERT INTO colours VALUES (1,'red'),(2,'green'),(3,'blue')")));

    SQLUniEdit edit(relatedColumn(), connection);
    // The fixed size is for the last check: after the reload the box must still fill the whole
    // editor.
    edit.resize(120, 24);
    edit.show();
    QComboBox* box = edit.findChild<QComboBox*>();
    box->setCurrentIndex(1);
    QSignalSpy changed(&edit, &SQLUniEdit::valueChanged);
    QTest::mousePress(box, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton);
    box->hidePopup();
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(box->currentText(), QStringLiteral("green"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box->geometry(), QRect(0, 0, 120, 24));
}

void TestSqlEditors::newEditInclusion()
{
    struct Case {
        bool primaryKey;
        bool optional;
        bool checked;
        bool enabled;
    };
    const Case cases[] = {
        { false, false, true, false }, // required: always included
        { false, true, true, true }, // optional: can be switched off
        { true, true, false, true }, // optional key: the database generates it
        { true, false, false, false }, // required key: starts off and stays off
    };
    for (const Case& c : cases) {
        SQLNewEdit edit(column(QStringLiteral("int"), c.primaryKey, c.optional), connection);
        QCheckBox* use = edit.findChild<QCheckBox*>();
        QCOMPARE(use->isChecked(), c.checked);
        QCOMPARE(use->isEnabled(), c.enabled);
        // The value editor can be used exactly when its column is included, so its state follows
        // the tick and not whether the tick can be changed.
        QCOMPARE(edit.valueEdit()->isEnabled(), c.checked);
        // A later rebuild includes every required column again, a required key too.
        edit.setProp(column(QStringLiteral("int"), c.primaryKey, c.optional));
        QCOMPARE(use->isChecked(), c.optional ? c.checked : true);
        QCOMPARE(edit.valueEdit()->isEnabled(), use->isChecked());
    }
}

void TestSqlEditors::decimalStepping_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("beyond a double") << "123456789012345.123456" << 1 << "123456789012346.123456";
    QTest::newRow("carry into a new digit")
        << "99999999999999999999.999999" << 1 << "100000000000000000000.999999";
    QTest::newRow("through zero, down") << "0.5" << -1 << "-0.5";
    QTest::newRow("through zero, up") << "-0.000001" << 1 << "0.999999";
    QTest::newRow("zeros kept") << "1.50" << -2 << "-0.50";
    QTest::newRow("to zero without sign") << "-1" << 1 << "0";
    QTest::newRow("exponent steps as a double") << "1e3" << 2 << "1002";
}

void TestSqlEditors::decimalStepping()
{
    QFETCH(QString, start);
    QFETCH(int, steps);
    QFETCH(QString, expected);
    SQLFloatSpinBox spin;
    // The range has to cover negative values and about 1e20, or a limit would cut off the start or
    // the result.
    spin.setRange(-1e300, 1e300);
    spin.setDecimalText(start);
    // Setting the text must not reformat it, so 1e3 is still shown as 1e3 before the first step.
    QCOMPARE(spin.text(), start);
    spin.stepBy(steps);
    QCOMPARE(spin.decimalText(), expected);
    QCOMPARE(spin.text(), expected);
}

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below.
QTEST_MAIN(TestSqlEditors)
#include "tst_sql_editors.moc"
