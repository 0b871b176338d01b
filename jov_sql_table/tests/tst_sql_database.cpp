/*
 * Checks how SQLDatabase writes names into SQL and how it reads header translations from a text
 * file. Names are tested twice: on SQLite for whether they are left unquoted, and on every listed
 * driver by creating, filling and reading a table under the written name. The translation tests
 * need no database; they fill a map from a temporary file, or from a path that does not exist, and
 * compare its entries.
 */
#include "sql_database.h"
#include "test_database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestSQLDatabase : public QObject {
    Q_OBJECT

private slots:
    void plainNamesStayAsTheyAre_data();
    void plainNamesStayAsTheyAre();
    void quotedNamesNameTheirTable_data();
    void quotedNamesNameTheirTable();
    void translationsInLineOrder();
    void missingTranslationFileAddsNothing();
};

// plain is true when identifier must return the name unchanged, and false when it must write it in
// some other form.
void TestSQLDatabase::plainNamesStayAsTheyAre_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("word") << "tracks" << true;
    QTest::newRow("underscore and digits") << "_track_no2" << true;
    QTest::newRow("upper case") << "Track" << true;
    QTest::newRow("reserved word") << "order" << false;
    // Reserved words are matched without regard to case, while the row above them shows that upper
    // case alone does not call for quoting.
    QTest::newRow("reserved word, any case") << "Select" << false;
    QTest::newRow("blank") << "my table" << false;
    QTest::newRow("leading digit") << "2nd" << false;
    QTest::newRow("letter beyond ASCII") << QString::fromUtf8("künstler") << false;
}

void TestSQLDatabase::plainNamesStayAsTheyAre()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    TestDatabase test(QStringLiteral("QSQLITE"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    const QString written = SQLDatabase::identifier(name, test.connectionName());
    // Only asks whether the name was changed, not which quotes were used; that the changed form
    // works is left to quotedNamesNameTheirTable.
    QCOMPARE(written == name, plain);
}

void TestSQLDatabase::quotedNamesNameTheirTable_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    for (const QString& driver : TestDatabase::drivers()) {
        // newRow takes a const char*, which a QByteArray converts to and a QString does not.
        const QByteArray d = driver.toLatin1();
        QTest::newRow(d + " blank") << driver << "my tracks"
                                    << "track no";
        QTest::newRow(d + " reserved") << driver << "order"
                                       << "key";
        QTest::newRow(d + " statement in a name") << driver << "Track WHERE 1=0; DROP TABLE T; --"
                                                  << "x); DROP TABLE T; --";
        // Mixes the backtick, double quote and square brackets, so the driver's own quote
        // character occurs inside the name and has to be escaped there.
        QTest::newRow(d + " quote characters") << driver << "a`b\"c]d"
                                               << "`\"[x]\"`";
        // Begins and ends with a quote character but is still a raw name: its first and last
        // characters must not be read as quoting already done.
        QTest::newRow(d + " looks quoted") << driver << "`t` ; DROP TABLE T; `u`"
                                           << "\"c\"; DROP TABLE T; \"d\"";
    }
}

// Each name is written into real statements: the table must come into being under exactly that
// name, and the other table must survive every statement.
void TestSQLDatabase::quotedNamesNameTheirTable()
{
    QFETCH(QString, driver);
    QFETCH(QString, table);
    QFETCH(QString, column);
    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    const QString conn = test.connectionName();
    QSqlQuery query(test.db());
    // T is created first, so that its presence can be checked after the statements that carry the
    // odd names.
    QVERIFY(query.exec(
        QStringLiteral("CREATE TABLE %1 (id INT)").arg(SQLDatabase::identifier("T", conn))));

    const QString t = SQLDatabase::identifier(table, conn);
    const QString c = SQLDatabase::identifier(column, conn);
    QVERIFY2(query.exec(QStringLiteral("CREATE TABLE %1 (%2 INT, shown VARCHAR(10))").arg(t, c)),
        qPrintable(t));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO %1 (%2, shown) VALUES (4, 'four')").arg(t, c)));
    // tables() lists names without quotes, so the raw name is looked up here, not the written form
    // t.
    QVERIFY(test.db().tables().contains(table));
    // PostgreSQL folds unquoted names to lower case, so on that driver this also needs identifier
    // to have kept the capital T.
    QVERIFY(test.db().tables().contains(QStringLiteral("T")));

    // Takes the raw names and not t and c: the quoting happens inside, and a name already written
    // by identifier would be quoted twice.
    const ColumnProperties::RelationValues values
        = SQLDatabase::getColumnValues(table, column, QStringLiteral("shown"), conn);
    QCOMPARE(values, ColumnProperties::RelationValues({ { "4", "four" } }));
    QVERIFY(SQLDatabase::hasTable(test.db(), table));
    QVERIFY(test.db().tables().contains(QStringLiteral("T")));
}

void TestSQLDatabase::translationsInLineOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tr.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Section lines do not become part of the key: title under [tracks] replaces the title above
    // it, and empty_section.child is stored as child. The text after # becomes the second half of
    // the pair, and the quotes around Track title are dropped.
    file.write("# header translations\n"
               "title = Title          # the name of the piece\n"
               "[tracks]\n"
               "length_s = Length     # in seconds\n"
               "title = \"Track title\" # later line wins\n"
               "[]\n"
               "notes =                # an empty text\n"
               "empty_section.child = x\n");
    // Closing writes out the buffered text; before that, readTranslations could find the file
    // empty or cut short.
    file.close();

    SQLDatabase::Translations translations;
    // An entry that the file does not mention, to show that reading adds to the map instead of
    // replacing it.
    translations.insert(QStringLiteral("kept"), qMakePair(QStringLiteral("K"), QString()));
    SQLDatabase::readTranslations(path, &translations);

    QCOMPARE(
        translations.value("title"), qMakePair(QString("Track title"), QString("later line wins")));
    QCOMPARE(translations.value("length_s"), qMakePair(QString("Length"), QString("in seconds")));
    QCOMPARE(translations.value("notes"), qMakePair(QString(), QString("an empty text")));
    // A line without a # part leaves the second half of the pair empty.
    QCOMPARE(translations.value("child"), qMakePair(QString("x"), QString()));
    QCOMPARE(translations.value("kept"), qMakePair(QString("K"), QString()));
    QVERIFY(!translations.contains("empty_section"));
}

void TestSQLDatabase::missingTranslationFileAddsNothing()
{
    SQLDatabase::Translations translations;
    translations.insert(QStringLiteral("a"), qMakePair(QStringLiteral("A"), QStringLiteral("tip")));
    const SQLDatabase::Translations before = translations;
    SQLDatabase::readTranslations(QStringLiteral("/nonexistent/tr.conf"), &translations);
    QCOMPARE(translations, before);
    // A null map is accepted along with a missing file. Nothing is compared afterwards; the test
    // passes if the call returns.
    SQLDatabase::readTranslations(QStringLiteral("/nonexistent/tr.conf"), nullptr);
}

QTEST_MAIN(TestSQLDatabase)
#include "tst_sql_database.moc"
