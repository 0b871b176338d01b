/*
 * Runs the record form against real databases: it shows a row, executes the SQL text that the form
 * builds and compares what the table then holds. Each test runs once per driver or more, and
 * starts with openDriver(), which creates the database and a form on its connection. Next come the
 * tables, then the field types and relations, then updateRelations() to load the choices, and
 * setRecord() to fill the editors. The tests reach the editors by field name, execute the text of
 * getValuesQuery() or getUpdateQuery() through exec() and read the row back. NULL, empty text,
 * large integers and exact decimals are used throughout, since these are easily lost on the way
 * through a widget.
 */
#include "sql_record_widget.h"
#include "test_database.h"
#include "test_dialect.h"

#include <jov_widgets/color_button.h>
#include <jov_widgets/string_list_edit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// The object name of an editor is its field name. The first widget of that name decides, so the
// result is null both when the field has no editor and when its editor is of another type. The
// tests use this to check which kind of editor a column got.
template <typename T> T* editorOf(const SQLRecordWidget& form, const QString& name)
{
    for (QWidget* widget : form.getWidgets()) {
        if (widget->objectName() == name)
            return qobject_cast<T*>(widget);
    }
    return nullptr;
}

// Keeps the order of the items, so a caller that does not care about row order has to sort the
// result.
QStringList comboTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// A text that ends a literal early on MariaDB unless the driver escapes its backslashes.
// The colon and question mark must not be taken for placeholders of a prepared statement.
const QString trickyText = QStringLiteral("it's a \\ back'slash :x ? \\");

} // namespace

// Holds one database and one form for the current data row. The helpers return an empty text on
// success and the failed statement with the driver's message otherwise, so that a test can show
// the text in its own QVERIFY2.
class TestSqlRecordWidgetDatabase : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> test;
    std::unique_ptr<SQLRecordWidget> form;

    // Used to leave out a check that SQLite cannot meet, as it has no exact decimal storage.
    bool isSqliteRow() const { return test->driver() == QLatin1String("QSQLITE"); }

    // Fetches the driver from the current data row, so each test that calls this needs a
    // driverName column. The form gets its connection here, before relations are loaded through
    // it.
    void openDriver()
    {
        QFETCH(QString, driverName);
        test = std::make_unique<TestDatabase>(driverName);
        QVERIFY2(test->open(), qPrintable(test->error()));
        form = std::make_unique<SQLRecordWidget>();
        form->setConnectionName(test->connectionName());
    }

    // Passes each statement through the dialect, so the tables can be written once for all
    // drivers, and stops at the first failure. In PostgreSQL, rows inserted with explicit ids do
    // not advance the sequence behind a key column, and a later INSERT without an id could then be
    // given a used key. That is why followInsertedKeys() runs after the statements.
    QString run(const QStringList& statements) const
    {
        QSqlQuery query(test->db());
        for (const QString& statement : statements) {
            if (!query.exec(TestDialect::statement(test->db(), statement)))
                return statement + QLatin1String(": ") + query.lastError().text();
        }
        return TestDialect::followInsertedKeys(test->db()) ? QString()
                                                           : QStringLiteral("sequences not moved");
    }

    // The relation tests rely on these rows. With ids 1 to 3 in order, index 1 of the owner box is
    // Bob with key 2.
    void createOwners()
    {
        const QString failed = run({ QStringLiteral("CREATE TABLE owners (id INTEGER PRIMARY KEY, "
                                                    "name VARCHAR(32))"),
            QStringLiteral("INSERT INTO owners VALUES (1,'Ann'),(2,'Bob'),(3,'Cid')") });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The id type comes from the dialect because some tests insert rows without an id. The owner
    // column is last, and several checks on the end of the built SQL text depend on that.
    void createItems()
    {
        const bool maria = test->isMariaDB();
        const QString id = QStringLiteral("id ") + TestDialect::keyType(test->db());
        // An RGBA colour needs 32 bits without sign: PostgreSQL has no unsigned INTEGER.
        const QString colour = maria
            ? QStringLiteral("INT UNSIGNED")
            : (test->isPostgreSQL() ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"));
        const QString failed = run({ QStringLiteral(
            "CREATE TABLE items (%1, name VARCHAR(64), note TEXT, big BIGINT, amount DOUBLE, "
            "flag INTEGER, colour %2, tags VARCHAR(200), owner INTEGER)")
                                         .arg(id, colour) });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The items form: the list, colour and flag columns by type code, the owner by relation.
    void configureItemsForm()
    {
        // A hidden field takes no part in the SQL text the form builds. An UPDATE thus leaves the
        // key alone and an INSERT lets the database generate it.
        form->hideField(QStringLiteral("id"));
        form->setFieldType(QStringLiteral("flag"), QStringLiteral("b"));
        form->setFieldType(QStringLiteral("colour"), QStringLiteral("c"));
        form->setFieldType(QStringLiteral("tags"), QStringLiteral("l"));
        // SQLite calls a BIGINT column text: both drivers get a number editor.
        form->setFieldType(QStringLiteral("big"), QStringLiteral("n"));
        form->addRelation(QStringLiteral("owner"), QStringLiteral("owners"), QStringLiteral("id"),
            QStringLiteral("name"));
        // Loads the choices from the owners table, so createOwners() has to come before this
        // helper.
        form->updateRelations();
    }

    // Returns an empty record when the query fails as well as when no row has that id. The table
    // name is put into the text, because a placeholder can stand for a value but not for a name.
    QSqlRecord row(const QString& table, const QVariant& id) const
    {
        QSqlQuery query(test->db());
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table));
        query.addBindValue(id);
        if (!query.exec() || !query.next())
            return QSqlRecord();
        return query.record();
    }

    // A failed query gives an empty list, just like a query without rows, so a test has to check
    // the size before it trusts a comparison.
    QList<QSqlRecord> rows(const QString& select) const
    {
        QList<QSqlRecord> list;
        QSqlQuery query(test->db());
        if (!query.exec(select))
            return list;
        while (query.next())
            list.append(query.record());
        return list;
    }

    // Runs the statement as it is, without the dialect step of run(), since the text built by the
    // form is what is being tested. An invalid QVariant, the default, means that nothing is bound.
    QString exec(const QString& statement, const QVariant& bound = QVariant(),
        QVariant* insertId = nullptr) const
    {
        QSqlQuery query(test->db());
        // Only with a value to bind: Qt's PostgreSQL driver reads a '?' or ':x' inside a literal
        // of a prepared statement as a placeholder.
        bool done = false;
        if (bound.isValid()) {
            query.prepare(statement);
            query.addBindValue(bound);
            done = query.exec();
        } else {
            done = query.exec(statement);
        }
        if (!done)
            return statement + QLatin1String(": ") + query.lastError().text();
        // Read from the same query object right after the INSERT, and left untouched when the
        // statement failed.
        if (insertId)
            *insertId = query.lastInsertId();
        return QString();
    }

    // One data row per driver, with the column that openDriver() fetches.
    static void addDriverRows()
    {
        QTest::addColumn<QString>("driverName");
        for (const QString& name : TestDatabase::drivers())
            QTest::newRow(qPrintable(name)) << name;
    }

private slots:
    // The form goes before the database, so it does not outlive the connection it works on.
    void cleanup()
    {
        form.reset();
        test.reset();
    }

    // Qt Test finds the data function by its name, the test's name with _data added, and runs the
    // test once for each of its rows. A new test needs such a slot too, or openDriver() has no
    // driver to fetch.
    void insertAndUpdateRoundTrip_data() { addDriverRows(); }
    void insertAndUpdateRoundTrip();
    void unchangedRecordWritesItselfBack_data() { addDriverRows(); }
    void unchangedRecordWritesItselfBack();
    void integerColumnsOfTheDriver_data() { addDriverRows(); }
    void integerColumnsOfTheDriver();
    void relationValuesOfRecords_data() { addDriverRows(); }
    void relationValuesOfRecords();
    void relationKeysOfAnyType_data() { addDriverRows(); }
    void relationKeysOfAnyType();
    void relationSources_data() { addDriverRows(); }
    void relationSources();
    void refillKeepsShownKey_data() { addDriverRows(); }
    void refillKeepsShownKey();
    void namesThatAreNoPlainIdentifiers_data() { addDriverRows(); }
    void namesThatAreNoPlainIdentifiers();
    void typesOfTheDriverRoundTrip_data() { addDriverRows(); }
    void typesOfTheDriverRoundTrip();
    void decimalsKeepEveryDigit_data();
    void decimalsKeepEveryDigit();
};

// Writes a new row from the editors, shows the stored row again, changes it and writes it back.
// Each value is checked in the table itself, not in the form.
void TestSqlRecordWidgetDatabase::insertAndUpdateRoundTrip()
{
    openDriver();
    createOwners();
    createItems();
    configureItemsForm();
    // The record of a table describes its columns without any row, which is how the form is
    // prepared for a new entry.
    form->setRecord(test->db().record(QStringLiteral("items")));
    // Two widgets for each of the eight fields that remain once id is hidden.
    QCOMPARE(form->getWidgets().size(), 16);

    // Packed as alpha, red, green and blue this is 0x63FA8007. An alpha below 255 shows whether
    // transparency is kept.
    const QRgb colour = qRgba(250, 128, 7, 99);
    editorOf<QLineEdit>(*form, "name")->setText(trickyText);
    editorOf<QLineEdit>(*form, "note")->setText(QStringLiteral("line\nbreak ;-- %"));
    // Too large for 32 bits but exact in a double. The amount below ends in .125, which is exact
    // in binary too, so both can be compared for equality.
    editorOf<QDoubleSpinBox>(*form, "big")->setValue(1234567890123.0);
    editorOf<QDoubleSpinBox>(*form, "amount")->setValue(1234567.125);
    editorOf<QCheckBox>(*form, "flag")->setChecked(true);
    editorOf<ColorButton>(*form, "colour")->setColor(QColor::fromRgba(colour));
    editorOf<StringListEdit>(*form, "tags")->setItems({ "a", "b c", "it's" });
    editorOf<QComboBox>(*form, "owner")->setCurrentIndex(1);

    QVariant id;
    // The built text holds the column list and the values, so it follows the table name directly.
    // Nothing is bound, because the name contains a question mark and a colon.
    QString failed = exec(QStringLiteral("INSERT INTO items ") + form->getValuesQuery(), {}, &id);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QSqlRecord stored = row(QStringLiteral("items"), id);
    QCOMPARE(stored.value("name").toString(), trickyText);
    QCOMPARE(stored.value("note").toString(), QStringLiteral("line\nbreak ;-- %"));
    QCOMPARE(stored.value("big").toLongLong(), Q_INT64_C(1234567890123));
    QCOMPARE(stored.value("amount").toDouble(), 1234567.125);
    QCOMPARE(stored.value("flag").toInt(), 1);
    QCOMPARE(stored.value("colour").toUInt(), colour);
    // The list editor's items are stored as one text joined by semicolons.
    QCOMPARE(stored.value("tags").toString(), QStringLiteral("a;b c;it's"));
    QCOMPARE(stored.value("owner").toInt(), 2);

    // The stored row shown again, edited and written back.
    form->setRecord(stored);
    QCOMPARE(editorOf<QLineEdit>(*form, "name")->text(), trickyText);
    QCOMPARE(editorOf<QComboBox>(*form, "owner")->currentText(), QStringLiteral("Bob"));
    QCOMPARE(editorOf<ColorButton>(*form, "colour")->color().rgba(), colour);
    // The UPDATE below binds the id and is therefore prepared. A text with a question mark or a
    // colon before a letter, such as trickyText, could be taken for a placeholder here.
    editorOf<QLineEdit>(*form, "name")->setText(QStringLiteral("\\' OR 1=1 -- "));
    editorOf<QLineEdit>(*form, "note")->clear();
    editorOf<QDoubleSpinBox>(*form, "amount")->setValue(-0.5);
    editorOf<QCheckBox>(*form, "flag")->setChecked(false);
    // Opaque white is 0xffffffff, or 4294967295, more than a signed 32-bit column can hold.
    editorOf<ColorButton>(*form, "colour")->setColor(QColor::fromRgba(0xffffffffu));
    editorOf<StringListEdit>(*form, "tags")->setItems({});
    editorOf<QComboBox>(*form, "owner")->setCurrentIndex(-1);

    failed
        = exec(QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(form->getUpdateQuery()), id);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    stored = row(QStringLiteral("items"), id);
    QCOMPARE(stored.value("name").toString(), QStringLiteral("\\' OR 1=1 -- "));
    // A cleared line edit is written as NULL, and so is a relation box without a choice.
    QVERIFY(stored.value("note").isNull());
    // This editor was not touched after the row was shown again, so its value must come through
    // the UPDATE unchanged.
    QCOMPARE(stored.value("big").toLongLong(), Q_INT64_C(1234567890123));
    QCOMPARE(stored.value("amount").toDouble(), -0.5);
    QCOMPARE(stored.value("flag").toInt(), 0);
    QCOMPARE(stored.value("colour").toUInt(), 0xffffffffu);
    // An emptied list is written as an empty text, unlike the cleared line edit. toString() gives
    // an empty text for NULL as well, so the next line has to check for NULL separately.
    QCOMPARE(stored.value("tags").toString(), QString());
    QVERIFY(!stored.value("tags").isNull());
    QVERIFY(stored.value("owner").isNull());
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT COUNT(*) FROM items")),
        QStringList { "1" });
}

// Showing a record and writing it back without an edit must change nothing, even for values that
// an editor cannot display.
void TestSqlRecordWidgetDatabase::unchangedRecordWritesItselfBack()
{
    openDriver();
    createOwners();
    createItems();
    // The rows hold values that a widget could easily alter. 9007199254740993 is 2^53 + 1 and
    // would become ...992 in a double, flag 2 is neither state of a check box, 'x;;y' has an empty
    // item, and owner 99 has no row in owners. The last row is NULL in every column but the key.
    QString failed = run({ QStringLiteral(
        "INSERT INTO items VALUES (1,'a',NULL,9007199254740993,1e-7,1,4294967295,'x;;y',3),"
        "(2,NULL,'n',NULL,NULL,0,0,'z',NULL),(3,'c','d',-42,123456789.000001,2,255,'',99),"
        "(4,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)") });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    configureItemsForm();
    const QString columns = QStringLiteral("name,note,big,amount,flag,colour,tags,owner");
    const QString select = QStringLiteral("SELECT %1 FROM items ORDER BY id").arg(columns);
    const QList<QSqlRecord> before = rows(select);
    QCOMPARE(before.size(), 4);

    // One form shows all four rows in turn, so a value left over from the row before would turn up
    // in the comparison.
    for (int id = 1; id <= 4; ++id) {
        form->setRecord(row(QStringLiteral("items"), id));
        failed = exec(
            QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(form->getUpdateQuery()), id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    const QList<QSqlRecord> after = rows(select);
    QCOMPARE(after.size(), 4);
    for (int r = 0; r < 4; ++r) {
        for (int column = 0; column < before.at(r).count(); ++column) {
            const QVariant was = before.at(r).value(column);
            const QVariant is = after.at(r).value(column);
            const QString where
                = QStringLiteral("row %1, %2: %3 became %4")
                      .arg(r + 1)
                      .arg(before.at(r).fieldName(column), was.toString(), is.toString());
            // NULL and an empty text look the same as strings, and row 3 has empty tags while row
            // 4 has NULL, so both properties are compared.
            QVERIFY2(was.isNull() == is.isNull(), qPrintable(where));
            QVERIFY2(was.toString() == is.toString(), qPrintable(where));
        }
    }

    // Editors changed from NULL write their values; the untouched ones keep theirs.
    form->setRecord(row(QStringLiteral("items"), 4));
    // The row shown is entirely NULL apart from its key. Changing just these two editors shows
    // that an edit is told apart from a display of NULL.
    editorOf<QCheckBox>(*form, "flag")->setChecked(true);
    editorOf<ColorButton>(*form, "colour")->setColor(QColor::fromRgba(qRgba(1, 2, 3, 4)));
    failed
        = exec(QStringLiteral("UPDATE items SET %1 WHERE id = ?").arg(form->getUpdateQuery()), 4);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QSqlRecord stored = row(QStringLiteral("items"), 4);
    QCOMPARE(stored.value("flag").toInt(), 1);
    QCOMPARE(stored.value("colour").toUInt(), qRgba(1, 2, 3, 4));
    for (const char* name : { "name", "note", "big", "amount", "tags", "owner" })
        QVERIFY2(stored.value(QLatin1String(name)).isNull(), name);
}

// Writes the limits of the integer types through an unchanged form, where a signed type or a
// double in between would alter them.
void TestSqlRecordWidgetDatabase::integerColumnsOfTheDriver()
{
    openDriver();
    const bool maria = test->isMariaDB();
    // SQLite has no unsigned columns: its widest integer is a signed 64-bit one. PostgreSQL has
    // neither TINYINT nor unsigned columns: SMALLINT holds both byte ranges there.
    const bool postgres = test->isPostgreSQL();
    const QString hugeType = maria
        ? QStringLiteral("BIGINT UNSIGNED")
        : (postgres ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"));
    // The MariaDB value is 2^64 - 1, which a double would round up to 2^64 and which does not fit
    // a signed 64-bit integer. The other databases get the lowest signed value, -2^63.
    const QString huge
        = maria ? QStringLiteral("18446744073709551615") : QStringLiteral("-9223372036854775808");
    const QString tiny = postgres ? QStringLiteral("SMALLINT") : QStringLiteral("TINYINT");
    const QString utiny
        = postgres ? QStringLiteral("SMALLINT") : QStringLiteral("TINYINT UNSIGNED");
    QString failed = run({ QStringLiteral("CREATE TABLE nums (id INTEGER PRIMARY KEY, tiny %2, "
                                          "utiny %3, small SMALLINT, huge %1)")
                               .arg(hugeType, tiny, utiny),
        QStringLiteral("INSERT INTO nums VALUES (1,-128,255,-32768,%1)").arg(huge) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    form->hideField(QStringLiteral("id"));

    form->setRecord(row(QStringLiteral("nums"), 1));

    // Every column has an editor; on MariaDB each is a number editor.
    QCOMPARE(form->getWidgets().size(), 8);
    if (maria) {
        for (const char* name : { "tiny", "utiny", "small", "huge" })
            QVERIFY2(editorOf<QDoubleSpinBox>(*form, name), name);
    }
    failed = exec(QStringLiteral("UPDATE nums SET %1 WHERE id = ?").arg(form->getUpdateQuery()), 1);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QSqlRecord stored = row(QStringLiteral("nums"), 1);
    QStringList values;
    // Compared as text, so the check itself adds no conversion that could hide a lost digit.
    for (const char* name : { "tiny", "utiny", "small", "huge" })
        values.append(stored.value(QLatin1String(name)).toString());
    QCOMPARE(values, (QStringList { "-128", "255", "-32768", huge }));
}

// Checks which item the owner box shows for a record and which key is written back, both for a
// form built anew and for one whose widgets are kept.
void TestSqlRecordWidgetDatabase::relationValuesOfRecords()
{
    openDriver();
    createOwners();
    createItems();
    QString failed = run(
        { QStringLiteral("INSERT INTO items (id, owner) VALUES (1,NULL),(2,99),(3,3),(4,0)") });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Key 0 gets a real owner, so a NULL that turned into 0 on the way would show Zero instead of
    // no choice.
    QVERIFY2(run({ QStringLiteral("INSERT INTO owners VALUES (0,'Zero')") }).isEmpty(), "owner 0");
    configureItemsForm();

    // The loop uses just the sign of index: below zero means that no item may be selected,
    // otherwise the key of the selected item must equal value.
    const struct {
        int id;
        int index;
        const char* value;
    } cases[] = {
        // NULL is no key, also where the driver converts a NULL integer to 0.
        { 1, -1, "null" },
        // A key without an owner row shows no owner and is written back as it is.
        { 2, -1, "99" },
        { 3, 3, "3" },
        { 4, 0, "0" },
    };
    for (const auto& c : cases) {
        // The second argument asks for a rebuild of the widgets, so each case starts with a new
        // box.
        form->setRecord(row(QStringLiteral("items"), c.id), true);
        auto* box = editorOf<QComboBox>(*form, "owner");
        QVERIFY(box);
        // The rows come in the database's order, which PostgreSQL does not tie to the key.
        if (c.index < 0)
            QCOMPARE(box->currentIndex(), -1);
        else
            QCOMPARE(box->currentData().toString(), QString::fromLatin1(c.value));
        // Owner is the last column, so its assignment is the end of the text. Record 2 must end in
        // owner=99 although the box shows nothing.
        QVERIFY(form->getUpdateQuery().endsWith(QStringLiteral(",owner=") + c.value));
    }
    // Without a rebuild no choice of the record shown before survives.
    form->setRecord(row(QStringLiteral("items"), 3), false);
    // Record 3 had selected Cid in this same box. Key 99 is not among the items, so that choice
    // has to be dropped and 99 written, not 3.
    form->setRecord(row(QStringLiteral("items"), 2), false);
    QCOMPARE(editorOf<QComboBox>(*form, "owner")->currentIndex(), -1);
    QVERIFY(form->getValuesQuery().endsWith(QStringLiteral(",99)")));
    form->setRecord(row(QStringLiteral("items"), 3), false);
    form->setRecord(row(QStringLiteral("items"), 1), false);
    QCOMPARE(editorOf<QComboBox>(*form, "owner")->currentIndex(), -1);
    QVERIFY(form->getValuesQuery().endsWith(QStringLiteral(",null)")));
    // clearValues and setFixedValue leave relation boxes alone; read-only leaves them enabled.
    form->setRecord(row(QStringLiteral("items"), 3), false);
    form->clearValues();
    form->setFixedValue(QStringLiteral("owner"), 1);
    form->setReadOnly(true);
    form->updateWidgets();
    QCOMPARE(editorOf<QComboBox>(*form, "owner")->currentData().toInt(), 3);
    QVERIFY(editorOf<QComboBox>(*form, "owner")->isEnabled());
}

// The keys are chosen so that a detour through int or double finds the wrong row or none. They
// must be matched and written in their own type.
void TestSqlRecordWidgetDatabase::relationKeysOfAnyType()
{
    openDriver();
    // 2^53 + 1 is no double, 5000000000 no int; "007" and "7" are other keys than the number 7.
    const QString id = QStringLiteral("id ") + TestDialect::keyType(test->db());
    // In a double 9007199254740993 becomes 9007199254740992, so "huge" and "near" would be the
    // same key. The labels '7' and '007' would be the same if compared as numbers.
    QString failed = run({ QStringLiteral("CREATE TABLE makers (code BIGINT PRIMARY KEY, "
                                          "name VARCHAR(16))"),
        QStringLiteral("INSERT INTO makers VALUES (9007199254740993,'huge'),(5000000000,'big'),"
                       "(9007199254740992,'near'),(7,'seven')"),
        QStringLiteral("CREATE TABLE labels (tag VARCHAR(16) PRIMARY KEY, name VARCHAR(16))"),
        QStringLiteral("INSERT INTO labels VALUES ('7','plain'),('007','padded')"),
        QStringLiteral("CREATE TABLE parts (%1, maker BIGINT, label VARCHAR(16))").arg(id),
        QStringLiteral("INSERT INTO parts VALUES (1,9007199254740993,'007'),(2,5000000000,'7'),"
                       "(3,NULL,NULL),(4,123456789012,'none')") });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // A text key that ends a literal early on MariaDB unless its backslash is escaped.
    const QString quotedLabel = QStringLiteral("it's \\");
    // Bound as a value, so the test data does not depend on the escaping that is being tested.
    failed = exec(QStringLiteral("INSERT INTO labels VALUES (?, 'quoted')"), quotedLabel);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    form->hideField(QStringLiteral("id"));
    // SQLite calls a BIGINT column text; the relations make both columns combo boxes anyway.
    form->addRelation(QStringLiteral("maker"), QStringLiteral("makers"), QStringLiteral("code"),
        QStringLiteral("name"));
    form->addRelation(QStringLiteral("label"), QStringLiteral("labels"), QStringLiteral("tag"),
        QStringLiteral("name"));
    form->updateRelations();
    // Both key columns in id order, so the rows before and after can be compared by position.
    const QString select = QStringLiteral("SELECT maker, label FROM parts ORDER BY id");
    const QList<QSqlRecord> before = rows(select);

    // Parts 3 and 4 both show empty boxes but differ in what has to be written: NULL for the
    // first, the unknown keys 123456789012 and 'none' for the second.
    const struct {
        int id;
        const char* maker;
        const char* label;
    } cases[] = {
        { 1, "huge", "padded" },
        { 2, "big", "plain" },
        { 3, "", "" },
        // Keys without a row in the related table show nothing and are kept.
        { 4, "", "" },
    };
    for (const auto& c : cases) {
        form->setRecord(row(QStringLiteral("parts"), c.id));
        QCOMPARE(editorOf<QComboBox>(*form, "maker")->currentText(), QLatin1String(c.maker));
        QCOMPARE(editorOf<QComboBox>(*form, "label")->currentText(), QLatin1String(c.label));
        failed = exec(
            QStringLiteral("UPDATE parts SET %1 WHERE id = ?").arg(form->getUpdateQuery()), c.id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    const QList<QSqlRecord> after = rows(select);
    QCOMPARE(after.size(), before.size());
    for (int r = 0; r < before.size(); ++r) {
        for (int column = 0; column < 2; ++column) {
            QCOMPARE(after.at(r).value(column).isNull(), before.at(r).value(column).isNull());
            QCOMPARE(after.at(r).value(column).toString(), before.at(r).value(column).toString());
        }
    }

    // Keys chosen in the form reach the database as they are, in an UPDATE and an INSERT.
    const auto choose = [this](const char* field, const char* text) {
        auto* box = editorOf<QComboBox>(*form, QLatin1String(field));
        box->setCurrentIndex(box->findText(QLatin1String(text)));
        return box->currentIndex() >= 0;
    };
    // This record has NULL in both columns, so what is stored afterwards comes from the choices
    // made here.
    form->setRecord(row(QStringLiteral("parts"), 3));
    QVERIFY(choose("maker", "huge"));
    QVERIFY(choose("label", "quoted"));
    failed
        = exec(QStringLiteral("UPDATE parts SET %1 WHERE id = ?").arg(form->getUpdateQuery()), 3);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QSqlRecord stored = row(QStringLiteral("parts"), 3);
    QCOMPARE(stored.value("maker").toString(), QStringLiteral("9007199254740993"));
    QCOMPARE(stored.value("label").toString(), quotedLabel);

    // The form still shows record 3, and its SQL text now goes into an INSERT. With id hidden the
    // database gives the new row its own key, which is then used to read it back.
    QVERIFY(choose("maker", "near"));
    QVERIFY(choose("label", "padded"));
    QVariant newId;
    failed = exec(QStringLiteral("INSERT INTO parts ") + form->getValuesQuery(), {}, &newId);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    stored = row(QStringLiteral("parts"), newId);
    // The neighbour of the key stored before. Together the two results show that neither was
    // rounded to the other.
    QCOMPARE(stored.value("maker").toString(), QStringLiteral("9007199254740992"));
    QCOMPARE(stored.value("label").toString(), QStringLiteral("007"));
}

// Covers where the choices of a relation come from: two relations for one field, a missing table,
// a missing column and an unknown connection.
void TestSqlRecordWidgetDatabase::relationSources()
{
    openDriver();
    createOwners();
    createItems();
    // The rows are inserted with 7 before 5, and the lists checked below keep that order instead
    // of sorting by key.
    QString failed = run({ QStringLiteral("CREATE TABLE people (pid INTEGER, label VARCHAR(8))"),
        QStringLiteral("INSERT INTO people VALUES (7,'seven'),(5,'five')") });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    form->addRelation(QStringLiteral("owner"), QStringLiteral("owners"), QStringLiteral("id"),
        QStringLiteral("name"));
    // A second relation for the same field. The owner choices checked below come from this later
    // one.
    form->addRelation(QStringLiteral("owner"), QStringLiteral("people"), QStringLiteral("pid"),
        QStringLiteral("label"));
    form->addRelation(QStringLiteral("note"), QStringLiteral("missing"), QStringLiteral("id"),
        QStringLiteral("name"));
    form->addRelation(QStringLiteral("name"), QStringLiteral("owners"), QStringLiteral("id"),
        QStringLiteral("no_such_column"));
    QSignalSpy errors(form.get(), &SQLRecordWidget::errorOccurred);

    // ignoreMessage() also makes the test fail when the announced message does not appear, so
    // these lines check the debug output as well.
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^\\[updateRelations\\] \"missing\"")));
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^\\[updateRelations\\] \"owners\"")));
    form->updateRelations();
    // The two failed queries, each with the driver's text.
    QCOMPARE(errors.size(), 2);
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());
    QVERIFY(!errors.at(1).at(0).toString().isEmpty());

    const auto& values = form->getRelationValues();
    QCOMPARE(
        values.value("owner"), (SQLRecordWidget::RelationValues { { 7, "seven" }, { 5, "five" } }));
    // A failed query still leaves an entry for the field, with an empty list. The entry is tested
    // first because value() gives an empty list for a missing field too.
    QVERIFY(values.contains("note"));
    QVERIFY(values.value("note").isEmpty());
    QVERIFY(values.contains("name"));
    QVERIFY(values.value("name").isEmpty());

    // A relation whose query failed is a combo box without items, written as null.
    form->setRecord(test->db().record(QStringLiteral("items")));
    auto* note = editorOf<QComboBox>(*form, "note");
    QVERIFY(note);
    QCOMPARE(note->count(), 0);
    QVERIFY(form->getUpdateQuery().contains(QStringLiteral("note=null")));
    QCOMPARE(comboTexts(editorOf<QComboBox>(*form, "owner")), (QStringList { "seven", "five" }));

    // An unknown connection gives empty lists; it is never Qt's default connection.
    form->setConnectionName(QStringLiteral("no such connection"));
    // Four relations were added, two of them for owner, and each now fails with a message of its
    // own. With the two errors from before that makes 2 + 4 = 6.
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(QStringLiteral("^\\[updateRelations\\]")));
    form->updateRelations();
    QCOMPARE(errors.size(), 6);
    QVERIFY(form->getRelationValues().value("owner").isEmpty());
    // The box already on show is emptied as well, so no choices from the former connection remain.
    QCOMPARE(editorOf<QComboBox>(*form, "owner")->count(), 0);
}

// The choices are loaded again while a record is shown. The selection has to follow the key, not
// the position or the text.
void TestSqlRecordWidgetDatabase::refillKeepsShownKey()
{
    openDriver();
    createOwners();
    createItems();
    QVERIFY(run({ QStringLiteral("INSERT INTO items (id, owner) VALUES (1,2)") }).isEmpty());
    configureItemsForm();
    form->setRecord(row(QStringLiteral("items"), 1));
    auto* box = editorOf<QComboBox>(*form, "owner");
    QCOMPARE(box->currentText(), QStringLiteral("Bob"));

    // Bob gets a new name and Ann, who came before him, goes away. His item can therefore no
    // longer be found by its old text, and its position may have changed.
    QVERIFY(run({ QStringLiteral("UPDATE owners SET name='Bobby' WHERE id=2"),
                    QStringLiteral("DELETE FROM owners WHERE id=1") })
                .isEmpty());
    form->updateRelations();
    // The same object as before: the box is refilled in place, so pointers to it stay valid over
    // updateRelations().
    QCOMPARE(editorOf<QComboBox>(*form, "owner"), box);
    // PostgreSQL gives an updated row after the others.
    QStringList texts = comboTexts(box);
    texts.sort();
    QCOMPARE(texts, (QStringList { "Bobby", "Cid" }));
    QCOMPARE(box->currentText(), QStringLiteral("Bobby"));
    QCOMPARE(box->currentData().toInt(), 2);

    QVERIFY(run({ QStringLiteral("DELETE FROM owners WHERE id=2") }).isEmpty());
    form->updateRelations();
    // The shown owner no longer exists, so nothing is selected. Key 2 is still written, because a
    // refill must not change the record.
    QCOMPARE(box->currentIndex(), -1);
    QVERIFY(form->getUpdateQuery().endsWith(QStringLiteral(",owner=2")));

    // A relation added after the form was built needs a rebuild to become a combo box.
    form->addRelation(QStringLiteral("big"), QStringLiteral("owners"), QStringLiteral("id"),
        QStringLiteral("name"));
    form->updateRelations();
    // Still the number editor after updateRelations(), which refills boxes but does not replace an
    // editor by one of another kind.
    QVERIFY(editorOf<QDoubleSpinBox>(*form, "big"));
    form->setRecord(row(QStringLiteral("items"), 1), true);
    QVERIFY(editorOf<QComboBox>(*form, "big"));
}

// Names with a space and the reserved words select and order are valid only in quotes. They are
// handed to the form without quotes, so it has to add them itself, both in the relation query and
// in the column lists.
void TestSqlRecordWidgetDatabase::namesThatAreNoPlainIdentifiers()
{
    openDriver();
    const bool maria = test->isMariaDB();
    // MariaDB quotes names with backticks by default, the other databases with double quotes.
    const QString quote = maria ? QStringLiteral("`") : QStringLiteral("\"");
    const QString failed = run({ QStringLiteral("CREATE TABLE %1owner list%1 (%1key id%1 INTEGER, "
                                                "%1select%1 VARCHAR(16))")
                                     .arg(quote),
        QStringLiteral("INSERT INTO %1owner list%1 VALUES (4,'four')").arg(quote),
        QStringLiteral("CREATE TABLE things (id %2, %1two words%1 VARCHAR(16), %1order%1 INTEGER)")
            .arg(quote, TestDialect::keyType(test->db())) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    form->hideField(QStringLiteral("id"));
    form->addRelation(QStringLiteral("order"), QStringLiteral("owner list"),
        QStringLiteral("key id"), QStringLiteral("select"));
    form->updateRelations();
    QCOMPARE(form->getRelationValues().value("order"),
        (SQLRecordWidget::RelationValues { { 4, "four" } }));

    form->setRecord(test->db().record(QStringLiteral("things")));
    editorOf<QLineEdit>(*form, "two words")->setText(QStringLiteral("w"));
    editorOf<QComboBox>(*form, "order")->setCurrentIndex(0);
    QString error = exec(QStringLiteral("INSERT INTO things ") + form->getValuesQuery());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    editorOf<QLineEdit>(*form, "two words")->setText(QStringLiteral("v"));
    // No WHERE is needed, as the table holds just the row inserted above.
    error = exec(QStringLiteral("UPDATE things SET ") + form->getUpdateQuery());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Finding the row by its new text shows that the UPDATE worked, and the 4 is the key of the
    // chosen item, not its label.
    QCOMPARE(
        TestDatabase::column(test->db(),
            QStringLiteral("SELECT %1order%1 FROM things WHERE %1two words%1 = 'v'").arg(quote)),
        QStringList { "4" });
}

// Booleans, exact decimals, keys beyond a double's digits, texts beyond ASCII and NULLs: written
// back unchanged and edited, they reach the table as they are, through both the UPDATE and the
// INSERT. The time stamp has no editor and stays as it was.
void TestSqlRecordWidgetDatabase::typesOfTheDriverRoundTrip()
{
    // PostgreSQL has its own type and literal for a time stamp with a zone, and MariaDB casts to
    // CHAR where the others cast to TEXT. The names below hold these differences, so the
    // statements can be shared.
    openDriver();
    const bool postgres = test->isPostgreSQL();
    const QString stampType = postgres ? QStringLiteral("TIMESTAMPTZ") : QStringLiteral("DATETIME");
    const QString asText = test->isMariaDB() ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
    const QString stamp = postgres ? QStringLiteral("'2024-05-06 07:08:09+00'")
                                   : QStringLiteral("'2024-05-06 07:08:09'");
    // Thirty digits, ten of them decimals, which fills NUMERIC(30,10) completely and is far beyond
    // a double.
    const QString amount = QStringLiteral("12345678901234567890.1234567890");
    QString failed = run({ QStringLiteral("CREATE TABLE kinds (id %1, flag BOOLEAN, stamp %2, "
                                          "amount NUMERIC(30,10), big BIGINT, label VARCHAR(64))")
                               .arg(TestDialect::keyType(test->db()), stampType) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Holds a quote, a backslash, double quotes, two characters beyond ASCII and one beyond 16
    // bits, which a QString stores as two units.
    const QString label = QStringLiteral("it's \\ \"q\" \u00fc\u20ac \U0001F600");
    failed = exec(QStringLiteral("INSERT INTO kinds (flag, stamp, amount, big, label) VALUES "
                                 "(%1, %2, %3, 9007199254740993, ?)")
                      .arg(postgres ? QStringLiteral("true") : QStringLiteral("1"), stamp, amount),
        label);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The database turns the values into text itself, so the comparison does not depend on how a
    // driver converts numbers or time stamps.
    const QString columns = QStringLiteral(
        "SELECT CAST(flag AS %1), CAST(stamp AS %1), CAST(amount AS %1), CAST(big AS %1), label, "
        "id FROM kinds ORDER BY id")
                                .arg(asText);
    // Takes a position in id order, not an id. It marks NULL with a word so that it differs from
    // an empty text, leaves out the id and gives an empty list if there is no such row.
    auto stored = [&](int row) {
        QStringList texts;
        const QList<QSqlRecord> all = rows(columns);
        if (row < all.size()) {
            for (int i = 0; i < 5; ++i)
                texts.append(all.at(row).isNull(i) ? QStringLiteral("NULL")
                                                   : all.at(row).value(i).toString());
        }
        return texts;
    };
    const QStringList before = stored(0);
    QCOMPARE(before.value(3), QStringLiteral("9007199254740993"));
    QCOMPARE(before.value(4), label);
    // SQLite stores this amount as a double and so cannot return all its digits. There the later
    // checks compare with what was actually stored.
    if (!isSqliteRow())
        QCOMPARE(before.value(2), amount);

    form->hideField(QStringLiteral("id"));
    form->setFieldType(QStringLiteral("flag"), QStringLiteral("b"));
    QSqlQuery read(test->db());
    // Asks the driver for decimals as text instead of a double. It has to be set before the query
    // is executed.
    read.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(read.exec(QStringLiteral("SELECT * FROM kinds")) && read.next());
    form->setRecord(read.record());
    failed = exec(QStringLiteral("UPDATE kinds SET %1 WHERE id = 1").arg(form->getUpdateQuery()));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The whole row is compared, so this covers the time stamp too, which the UPDATE must not
    // touch.
    QCOMPARE(stored(0), before);

    // The form still shows the first row, so this INSERT makes a copy of it under a new id.
    failed = exec(QStringLiteral("INSERT INTO kinds ") + form->getValuesQuery());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Every field with an editor; the time stamp has none and is left out of the INSERT.
    QStringList inserted = stored(1);
    QStringList expected = before;
    QVERIFY(inserted.size() == 5);
    // Index 1 is the time stamp, which the copy did not receive. It is taken out of both lists
    // before they are compared.
    inserted.removeAt(1);
    expected.removeAt(1);
    QCOMPARE(inserted, expected);

    editorOf<QCheckBox>(*form, "flag")->setChecked(false);
    editorOf<QLineEdit>(*form, "label")->clear();
    failed = exec(QStringLiteral("UPDATE kinds SET %1 WHERE id = 1").arg(form->getUpdateQuery()));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The database evaluates the condition, so it works for a real boolean as well as for 0 and 1.
    // NOT of NULL is NULL and would not be counted, so the flag has to be stored as false.
    QCOMPARE(TestDatabase::column(test->db(),
                 QStringLiteral("SELECT COUNT(*) FROM kinds WHERE id = 1 AND NOT flag AND "
                                "label IS NULL")),
        QStringList { "1" });
}

// Combines each driver with each pair of values. The driverName column is needed here as well, for
// openDriver().
void TestSqlRecordWidgetDatabase::decimalsKeepEveryDigit_data()
{
    QTest::addColumn<QString>("driverName");
    QTest::addColumn<QString>("literal");
    // Differs from literal beyond a double's digits (or in its last decimal).
    QTest::addColumn<QString>("typed");
    // The pairs differ by one unit in the sixth decimal. The last literal is the largest value
    // that DECIMAL(26,6) can hold, so its typed value goes down by one, as one more would not fit.
    const QList<QPair<const char*, const char*>> values = {
        { "123456789012345.123456", "123456789012345.123457" },
        { "-0.000001", "-0.000002" },
        { "99999999999999999999.999999", "99999999999999999999.999998" },
    };
    for (const QString& driver : TestDatabase::drivers()) {
        for (const auto& [literal, typed] : values)
            QTest::newRow(qPrintable(driver + " " + literal)) << driver << literal << typed;
    }
}

// The owner reads the record exactly (a double cannot hold these digits); the form shows them,
// writes an untouched value back as it was and a typed one with every digit.
void TestSqlRecordWidgetDatabase::decimalsKeepEveryDigit()
{
    openDriver();
    QFETCH(QString, literal);
    QFETCH(QString, typed);
    QString failed = run({ QStringLiteral("CREATE TABLE prices (id INTEGER PRIMARY KEY, amount "
                                          "DECIMAL(26,6), rate DOUBLE)"),
        QStringLiteral("INSERT INTO prices VALUES (1,%1,0.1)").arg(literal) });
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Reads the row as its owner would, with decimals as text, and gives an empty record if the
    // query fails or finds nothing.
    auto exactRow = [this]() {
        QSqlQuery query(test->db());
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query.exec(QStringLiteral("SELECT amount, rate FROM prices WHERE id=1"))
            || !query.next())
            return QSqlRecord();
        return query.record();
    };
    // Lets the database compare the numbers. A failed query gives -1, so it cannot be taken for a
    // count of 0.
    auto count = [this](const QString& condition) {
        QSqlQuery query(test->db());
        return query.exec("SELECT COUNT(*) FROM prices WHERE id=1 AND " + condition) && query.next()
            ? query.value(0).toInt()
            : -1;
    };
    const QSqlRecord record = exactRow();
    QVERIFY(!record.isEmpty());
    // What the driver returns is the reference from here on, because a database without exact
    // decimals may already have changed the literal.
    const QString before = record.value(0).toString();
    if (test->isMariaDB())
        QCOMPARE(before, literal);

    // MariaDB's DECIMAL is a floating field, SQLite's a text field holding a double.
    form->setRecord(record);
    // Asked for as a plain QWidget because the kind of editor depends on the driver. It is either
    // a line edit itself or a spin box with a line edit inside, and the test works on that line
    // edit in both cases.
    auto* editor = editorOf<QWidget>(*form, "amount");
    QVERIFY(editor);
    auto* line = qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)
                                                  : editor->findChild<QLineEdit*>();
    QVERIFY(line);
    QCOMPARE(line->text(), before);
    failed = exec(QStringLiteral("UPDATE prices SET %1 WHERE id=1").arg(form->getUpdateQuery()));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(exactRow().value(0).toString(), before);
    // The double beside the decimal must survive the same UPDATE, although 0.1 has no exact binary
    // form.
    QCOMPARE(count(QStringLiteral("rate=0.1")), 1);

    // The line edit found above is used again after this call. That relies on the form keeping its
    // widgets when a record with the same fields is shown.
    form->setRecord(exactRow());
    line->selectAll();
    // Sends key presses, which pass through the editor's input checks as a user's would, while
    // setText() would skip them. Everything is selected first, so the typed text replaces the old
    // value.
    QTest::keyClicks(line, typed);
    failed = exec(QStringLiteral("UPDATE prices SET %1 WHERE id=1").arg(form->getUpdateQuery()));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The typed number is compared inside the database, which works on each driver. The exact
    // digits are checked afterwards for MariaDB alone.
    QCOMPARE(count("amount=" + typed), 1);
    if (test->isMariaDB())
        QCOMPARE(exactRow().value(0).toString(), typed);
}

// Creates the application object that the form's widgets need before any of them can be built.
QTEST_MAIN(TestSqlRecordWidgetDatabase)
#include "tst_sql_record_widget_database.moc"
