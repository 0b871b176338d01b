/*
 * Tests how SQLTableWidget runs SQL scripts against SQLite, MariaDB and PostgreSQL databases that
 * TestDatabase opens. A test feeds a script or a script file to the runner, then reads tables back
 * to see which statements ran; a second connection shows what was committed. The dump tests load
 * one file twice, once with the runner and once with the database's own command-line client, and
 * compare the two databases. Two static members, SQLScript::copyRowsAsInserts and
 * SQLTableWidget::_dir, outlive a single test, so cleanup() resets the first and checks that the
 * second is empty.
 */
#include "sql_script.h"
#include "sql_table_widget.h"
#include "test_database.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lower-case auto_increment suits MariaDB as it stands. For SQLite the runner has to rewrite
// the word, which is why OPEN_LOG_DATABASE passes isSQLite() as the last argument of
// executeScript.
const char* const logTable
    = "CREATE TABLE log (id INTEGER PRIMARY KEY auto_increment, v VARCHAR(100));";

// The log table in the dialect of the test's driver.
QString logTableFor(const TestDatabase& test)
{
    // PostgreSQL has no auto_increment, and the runner's rewriting is not used for it, so it gets
    // a statement of its own with SERIAL.
    if (test.isPostgreSQL())
        return QStringLiteral("CREATE TABLE log (id SERIAL PRIMARY KEY, v VARCHAR(100));");
    return QString::fromUtf8(logTable);
}

// The values of the log table in the order they were inserted.
QStringList logValues(const QSqlDatabase& db)
{
    // The id is handed out by the database in rising order, so sorting by it gives the order of
    // the inserts. It reads through the connection passed in, and therefore also shows that
    // connection's uncommitted rows.
    return TestDatabase::column(db, QStringLiteral("SELECT v FROM log ORDER BY id"));
}

// PostgreSQL aborts the transaction at a failed statement: until the caller rolls it back no
// statement runs, and what ran before is gone with it. Returns the log after the rollback.
QStringList rolledBackAfterFailure(const TestDatabase& test)
{
    // This query is expected to fail. In an aborted transaction PostgreSQL answers with SQLSTATE
    // 25P02, and the check below looks for that code in the single entry that comes back.
    const QStringList aborted = logValues(test.db());
    if (aborted.size() != 1 || !aborted.first().contains(QLatin1String("25P02")))
        return QStringList({ QStringLiteral("transaction not aborted: ") + aborted.join(',') });
    // The rollback ends the aborted transaction; without it the last query here would be refused
    // just like the first one.
    if (!test.db().rollback())
        return QStringList({ QStringLiteral("rollback failed") });
    return logValues(test.db());
}

// Builds one complete script line. The value goes between the quotes as it is, so a quote in it
// would have to be doubled by the caller. The closing semicolon and line end let results be joined
// with + into longer scripts.
QByteArray insert(const char* value)
{
    return QByteArray("INSERT INTO log (v) VALUES ('") + value + "');\n";
}

// Gives a test one row per driver that TestDatabase lists, with the driver's name as both tag and
// value. The column must be called "driver", because OPEN_LOG_DATABASE fetches it by that name.
void addDriverRows()
{
    QTest::addColumn<QString>("driver");
    for (const QString& driver : TestDatabase::drivers())
        QTest::newRow(qPrintable(driver)) << driver;
}

// For scripts written in the dialects of SQLite and MariaDB (auto_increment, fixed for SQLite).
void addSQLiteAndMariaDBRows()
{
    // The list is fixed here instead of coming from TestDatabase::drivers(), since PostgreSQL
    // could not run these scripts.
    QTest::addColumn<QString>("driver");
    QTest::newRow("QSQLITE") << QStringLiteral("QSQLITE");
    QTest::newRow("QMYSQL") << QStringLiteral("QMYSQL");
}

} // namespace

// Opens the test database of the current row and creates the log table in it.
#define OPEN_LOG_DATABASE(test)                                                                    \
    QFETCH(QString, driver);                                                                       \
    TestDatabase test(driver);                                                                     \
    QVERIFY2(test.open(), qPrintable(test.error()));                                               \
    QVERIFY(SQLTableWidget::executeScript(logTableFor(test), test.db(), false, test.isSQLite()))

// Qt Test runs the private slots in the order of their declaration and calls each xxx_data()
// before xxx() to fill its table of rows. A new test needs its slot here, and a data function must
// carry exactly the test's name plus "_data" or it is not found.
class TestSQLScripts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this by its name after every row of every test, also when a check in the test
    // has failed and returned early.
    void cleanup();
    void statements_data();
    void statements();
    void failedScriptCommitsNothing_data() { addDriverRows(); }
    void failedScriptCommitsNothing();
    void nestedScriptsShareOneTransaction_data() { addDriverRows(); }
    void nestedScriptsShareOneTransaction();
    void nestedFailure_data();
    void nestedFailure();
    void execFindsFilesBesideTheirScript_data() { addDriverRows(); }
    void execFindsFilesBesideTheirScript();
    void missingFiles_data() { addDriverRows(); }
    void missingFiles();
    void selfIncludingScriptsStop_data() { addDriverRows(); }
    void selfIncludingScriptsStop();
    void fixAutoIncrement_data();
    void fixAutoIncrement();
    void schemaScript_data() { addSQLiteAndMariaDBRows(); }
    void schemaScript();
    void dumpsLoadAsTheClientsLoadThem_data();
    void dumpsLoadAsTheClientsLoadThem();
    void callsOfProceduresWithResults_data();
    void callsOfProceduresWithResults();
    void triggersAndRoutinesLoadAsTheClientLoadsThem_data();
    void triggersAndRoutinesLoadAsTheClientLoadsThem();
    void sqliteTriggerScriptFires();
    void sqliteDumpWithTriggersLoadsAsTheClientLoadsIt();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void postgreSQLDialect_data();
    void postgreSQLDialect();
    void unterminatedQuoteAfterCopyRowsNamesItsLine();
    void pgDumpsLoadAsPsqlLoadsThem_data();
    void pgDumpsLoadAsPsqlLoadsThem();

private:
    // Kept out of the slots section, so Qt Test does not take it for a test and call it.
    static void addPostgreSQLDialectRows(bool copyAsInserts);
};

namespace {

// Every row a query gives, as text.
QStringList queryRows(const QSqlDatabase& db, const QString& select)
{
    // Joins the values of a row with '|', so a row (3, NULL) becomes "3|NULL". A query that fails
    // gives one entry starting with "query failed", and callers that compare two databases look
    // for that prefix, because two equal errors would otherwise pass as equal contents.
    QSqlQuery query(db);
    if (!query.exec(select))
        return { QStringLiteral("query failed: ") + query.lastError().text() };
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // isNull() is asked first because toString() would turn NULL into an empty text, and the
        // two must stay distinguishable in a comparison.
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

// Every row of a table or view as text, in key order.
QStringList tableRows(const QSqlDatabase& db, const QString& table)
{
    // Sorting by column position works for tables with different column names, but needs at least
    // two columns. Without a fixed order, two databases with the same rows could give them in
    // different sequences.
    return queryRows(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
}

// Loads a dump into the database of target with the command-line client of its driver, as a
// user would; an empty text or what went wrong.
QString loadWithClient(const TestDatabase& target, const QString& dump)
{
    // Handles MariaDB and SQLite; PostgreSQL databases are loaded through loadWithPsql(). The
    // result of this client is the yardstick the runner's result is measured against.
    QProcess client;
    // The dump arrives on standard input, so the client itself interprets commands meant for it,
    // such as DELIMITER. The redirection has to be set before start().
    client.setStandardInputFile(dump);
    const QMap<QString, QString> settings = target.connectionSettings();
    if (target.isMariaDB()) {
        // The password goes through a file of the owner's, never the command line.
        const QString options = target.filePath(QStringLiteral("client.cnf"));
        // The four values go into one arg() call, which replaces all markers in a single pass;
        // with chained calls a "%2" inside a value would be replaced as well.
        const QString text = QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                                 .arg(settings.value("host"), settings.value("port"),
                                     settings.value("login"), settings.value("password"));
        if (!target.writeFile(QStringLiteral("client.cnf"), text.toUtf8()))
            return QStringLiteral("cannot write the client options");
        QFile::setPermissions(options, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The MariaDB client accepts --defaults-extra-file only as its first option, so it must
        // stay ahead of the database name.
        client.start(QStringLiteral("mariadb"),
            { QStringLiteral("--defaults-extra-file=") + options, settings.value("database") });
    } else {
        client.start(QStringLiteral("sqlite3"), { settings.value("database") });
    }
    // waitForFinished() also gives false when the program could not be started, for instance
    // because it is not installed, so this branch covers a failed start, a crash and a run longer
    // than a minute.
    if (!client.waitForFinished(60000) || client.exitStatus() != QProcess::NormalExit)
        return client.program() + QStringLiteral(" did not run: ") + client.errorString();
    // The client ran but refused something: its own error text is the most useful thing for the
    // test to report.
    if (client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return QString();
}

// Runs a client program of the PostgreSQL test server's installation (psql, pg_dump) on the
// database of target; an empty text or what went wrong.
QString runPostgreSQLClient(
    const TestDatabase& target, const QString& program, const QStringList& arguments)
{
    // Builds the connection options from the target's settings and appends the caller's arguments,
    // so callers name only what is special to their run. The result follows loadWithClient():
    // empty text means success.
    const QMap<QString, QString> settings = target.connectionSettings();
    const QString path = TestDatabase::postgreSQLProgram(program);
    // The programs are taken from the installation named by ZI_TEST_PSQL_BINDIR, not from the
    // search path.
    if (path.isEmpty())
        return QStringLiteral("ZI_TEST_PSQL_BINDIR is not set");
    QProcess client;
    // Starting from the system environment keeps what the child needs from it; a fresh
    // QProcessEnvironment would hand it the password and nothing else.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment of the child, never the command line.
    environment.insert(QStringLiteral("PGPASSWORD"), settings.value("password"));
    client.setProcessEnvironment(environment);
    client.start(path,
        QStringList({ "-h", settings.value("host"), "-p", settings.value("port"), "-U",
            settings.value("login"), "-d", settings.value("database") })
            + arguments);
    if (!client.waitForFinished(120000) || client.exitStatus() != QProcess::NormalExit)
        return program + QStringLiteral(" did not run: ") + client.errorString();
    if (client.exitCode() != 0)
        return QString::fromUtf8(client.readAllStandardError());
    return QString();
}

// -X skips the user's psqlrc, which could change how the script runs, and -q drops the progress
// messages. ON_ERROR_STOP=1 makes psql stop at the first failed statement and exit with a code
// other than 0; without it psql would go on, exit with 0, and a broken load would look like a good
// one.
QString loadWithPsql(const TestDatabase& target, const QString& script)
{
    return runPostgreSQLClient(
        target, QStringLiteral("psql"), { "-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", script });
}

// Writes a .dump of an SQLite database with the sqlite3 client.
QString dumpWithSQLite3(const TestDatabase& source, const QString& dumpFile)
{
    // Standard output goes straight into the file, while standard error stays readable for the
    // message below. The source must have committed its data, since the client opens the database
    // as a separate process.
    QProcess client;
    client.setStandardOutputFile(dumpFile);
    client.start(QStringLiteral("sqlite3"),
        { source.connectionSettings().value("database"), QStringLiteral(".dump") });
    if (!client.waitForFinished(60000) || client.exitStatus() != QProcess::NormalExit
        || client.exitCode() != 0)
        return QStringLiteral("sqlite3 .dump failed: ") + client.errorString()
            + QString::fromUtf8(client.readAllStandardError());
    return QString();
}

} // namespace

void TestSQLScripts::cleanup()
{
    // Two tests switch this on for some of their rows. Resetting it here and not at their end also
    // covers a test that returned early at a failed check; the next test would otherwise run in
    // the wrong mode.
    SQLScript::copyRowsAsInserts = false;
    // The runner works with _dir while it follows nested scripts. If a run left a directory
    // behind, file names in later tests would be looked up in the wrong place.
    QVERIFY2(SQLTableWidget::_dir.isEmpty(), "a script run left _dir changed");
}

// Each row holds a script, whether errors are ignored, the result expected from executeScript, and
// the log expected afterwards on the same connection, uncommitted rows included.
void TestSQLScripts::statements_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ignoreErrors");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("values");

    // The cases do not depend on the driver, so they are listed once and combined with every
    // driver in the loops below.
    struct Case {
        const char* name;
        const char* script;
        bool ignoreErrors;
        bool result;
        QStringList values;
    };
    // A statement counts once its semicolon has been read. The script "INSERT ... ('a'); INSERT
    // ... ('b')" therefore leaves only "a", and the rest after the last semicolon is dropped
    // without making the run fail. A semicolon inside a quoted text or a comment ends nothing:
    // 'rock; pop' arrives as one value. The script's own BEGIN and COMMIT lines may appear without
    // causing an error. An unclosed quote or comment is different from a dropped rest: it gives
    // false even with ignoreErrors set.
    const QList<Case> cases = {
        { "two statements", "INSERT INTO log (v) VALUES ('a');\nINSERT INTO log (v) VALUES ('b');",
            false, true, { "a", "b" } },
        { "statement over lines", "INSERT INTO log\n  (v)\nVALUES\n  ('a');", false, true,
            { "a" } },
        { "semicolon in a literal", "INSERT INTO log (v) VALUES ('rock; pop');", false, true,
            { "rock; pop" } },
        { "dashes in a literal", "INSERT INTO log (v) VALUES ('live--remastered'); -- x", false,
            true, { "live--remastered" } },
        { "comment marks in a literal", "INSERT INTO log (v) VALUES ('/* not; a comment */');",
            false, true, { "/* not; a comment */" } },
        { "doubled quote", "INSERT INTO log (v) VALUES ('it''s; -- fine');", false, true,
            { "it's; -- fine" } },
        { "comments",
            "-- head; with a semicolon\nINSERT INTO log (v) VALUES ('a'); -- b;\n"
            "/* INSERT INTO log (v) VALUES ('c');\n*/ INSERT INTO log (v) VALUES ('d');",
            false, true, { "a", "d" } },
        // A script cut short fails, whatever ignoreErrors says; the rows before stay inside the
        // open transaction for the caller to roll back.
        { "unclosed block comment",
            "INSERT INTO log (v) VALUES ('a');\n/* "
            "INSERT INTO log (v) VALUES ('b');",
            true, false, { "a" } },
        { "unclosed quote",
            "INSERT INTO log (v) VALUES ('a');\nINSERT INTO log (v) VALUES ('b);\n"
            "INSERT INTO log (v) VALUES ('c');",
            true, false, { "a" } },
        { "the script's own transaction",
            "BEGIN TRANSACTION;\nINSERT INTO log (v) VALUES ('a');\nCOMMIT;\nbegin;\n"
            "INSERT INTO log (v) VALUES ('b');\nEND TRANSACTION;\nSTART TRANSACTION;\ncommit work;",
            false, true, { "a", "b" } },
        { "Windows line ends; one inside a literal is data",
            "INSERT INTO log (v) VALUES ('a\r\nb');\r\n-- c;\r\nINSERT INTO log (v) VALUES "
            "('c');\r\n",
            false, true, { "a\r\nb", "c" } },
        { "no semicolon", "INSERT INTO log (v) VALUES ('a')", false, true, {} },
        { "text after the last semicolon",
            "INSERT INTO log (v) VALUES ('a'); INSERT INTO log (v) VALUES ('b')", false, true,
            { "a" } },
        { "leading semicolon", ";INSERT INTO log (v) VALUES ('a');", false, true, { "a" } },
        { "empty statements",
            "INSERT INTO log (v) VALUES ('a');;\n ; INSERT INTO log (v) "
            "VALUES ('b');",
            false, true, { "a", "b" } },
        { "empty script", "", false, true, {} },
        { "a query's rows are passed over",
            "INSERT INTO log (v) VALUES ('a'); SELECT v FROM log; SELECT 1 FROM log WHERE 0=1;\n"
            "INSERT INTO log (v) VALUES ('b');",
            false, true, { "a", "b" } },
        { "every row of an insert that returns its rows",
            "INSERT INTO log (v) VALUES ('a'), ('b'), ('c') RETURNING v;", false, true,
            { "a", "b", "c" } },
        { "failure stops",
            "INSERT INTO log (v) VALUES ('a'); INSERT INTO missing VALUES (1); "
            "INSERT INTO log (v) VALUES ('b');",
            false, false, { "a" } },
        { "failure ignored",
            "INSERT INTO log (v) VALUES ('a'); INSERT INTO missing VALUES (1); "
            "INSERT INTO log (v) VALUES ('b');",
            true, true, { "a", "b" } },
    };
    // The tag is the driver, a colon and the case name, for example "QPSQL: failure stops".
    // statements() recognises a case by the end of this tag, so the name has to stay last.
    for (const QString& driver : TestDatabase::drivers()) {
        for (const Case& c : cases) {
            QTest::addRow("%s: %s", qPrintable(driver), c.name)
                << driver << QString::fromUtf8(c.script) << c.ignoreErrors << c.result << c.values;
        }
    }
}

void TestSQLScripts::statements()
{
    // The macro declares the variables "driver" and "test" in this function, and its checks return
    // from the function when they fail. It can therefore stand only once, directly in a test
    // function that returns nothing.
    OPEN_LOG_DATABASE(test);
    QFETCH(QString, script);
    QFETCH(bool, ignoreErrors);
    QFETCH(bool, result);
    QFETCH(QStringList, values);

    QCOMPARE(SQLTableWidget::executeScript(script, test.db(), ignoreErrors, false), result);
    // In PostgreSQL a refused statement makes the log unreadable until a rollback, and the
    // rollback takes "a" away too, so the row's values do not apply. Only this case needs it: the
    // unclosed quote and comment also give false, but no statement was refused by the server, and
    // "failure ignored" must keep both rows here as elsewhere.
    if (test.isPostgreSQL() && QByteArray(QTest::currentDataTag()).endsWith("failure stops")) {
        QCOMPARE(rolledBackAfterFailure(test), QStringList());
        return;
    }
    QCOMPARE(logValues(test.db()), values);
}

// Checks both sides of a failed run: the script's own connection still sees the rows before the
// failure, another connection sees none of them, and the caller can undo them.
void TestSQLScripts::failedScriptCommitsNothing()
{
    OPEN_LOG_DATABASE(test);
    const QSqlDatabase other = test.openSecondConnection();
    QVERIFY(other.isOpen());

    // A successful script is committed by the runner, so the second connection sees "kept" at
    // once. The row also serves as a baseline that the later rollback must not remove.
    QVERIFY(SQLTableWidget::executeScript(insert("kept"), test.db()));
    QCOMPARE(logValues(other), QStringList({ "kept" }));

    // Row "c" stands after the failing statement; it must not appear in the log on any connection.
    const QString failing
        = insert("a") + insert("b") + "INSERT INTO missing VALUES (1);\n" + insert("c");
    QVERIFY(!SQLTableWidget::executeScript(failing, test.db(), false, false));
    if (test.isPostgreSQL()) {
        // The committed state is compared before the rollback, because afterwards it could not be
        // told whether "a" and "b" had been visible to others in the meantime.
        QCOMPARE(logValues(other), QStringList({ "kept" }));
        QCOMPARE(rolledBackAfterFailure(test), QStringList({ "kept" }));
        return;
    }
    QCOMPARE(logValues(test.db()), QStringList({ "kept", "a", "b" }));
    QCOMPARE(logValues(other), QStringList({ "kept" }));
    // A rollback that succeeds and removes "a" and "b" shows that the runner left the transaction
    // open for the caller and did not end it itself.
    QVERIFY(test.db().rollback());
    QCOMPARE(logValues(test.db()), QStringList({ "kept" }));
}

void TestSQLScripts::nestedScriptsShareOneTransaction()
{
    OPEN_LOG_DATABASE(test);
    // The failure comes after the nested script has returned. That order matters: if the end of
    // inner.sql committed, "a" and "b" would already be stored when the outer script fails.
    QVERIFY(test.writeFile(
        "outer.sql", insert("a") + "EXEC 'inner.sql';\nINSERT INTO missing VALUES (1);\n"));
    QVERIFY(test.writeFile("inner.sql", insert("b")));

    QVERIFY(!SQLTableWidget::executeScriptFile(test.filePath("outer.sql"), test.db()));
    // The inner script must not have committed the outer script's work.
    const QSqlDatabase other = test.openSecondConnection();
    QCOMPARE(logValues(other), QStringList());
    // One rollback has to undo the rows of both files, since both ran in the same transaction.
    QVERIFY(test.db().rollback());
    QCOMPARE(logValues(test.db()), QStringList());
}

void TestSQLScripts::nestedFailure_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("ignoreErrors");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("values");
    // The failing statement sits between "b" and "x" in the inner file. When it stops the run,
    // neither "x" nor the outer "c" follows, leaving a, b; when it is ignored, the inner file goes
    // on with "x" and the outer one with "c".
    for (const QString& driver : TestDatabase::drivers()) {
        QTest::addRow("%s: stops", qPrintable(driver))
            << driver << false << false << QStringList({ "a", "b" });
        QTest::addRow("%s: ignored", qPrintable(driver))
            << driver << true << true << QStringList({ "a", "b", "x", "c" });
    }
}

void TestSQLScripts::nestedFailure()
{
    OPEN_LOG_DATABASE(test);
    QFETCH(bool, ignoreErrors);
    QFETCH(bool, result);
    QFETCH(QStringList, values);
    // The file name stands without quotes here, while other tests put it in single or double
    // quotes; the runner has to take all three forms.
    QVERIFY(test.writeFile("outer.sql", insert("a") + "EXEC inner.sql;\n" + insert("c")));
    QVERIFY(test.writeFile(
        "inner.sql", insert("b") + "INSERT INTO missing VALUES (1);\n" + insert("x")));

    // ignoreErrors is given for the outer file only, so the "ignored" rows pass only if it also
    // applies inside the nested one.
    QCOMPARE(SQLTableWidget::executeScriptFile(test.filePath("outer.sql"), test.db(), ignoreErrors),
        result);
    // As in statements(), PostgreSQL cannot show the rows before the failure, so the test checks
    // instead that the rollback leaves an empty log.
    if (test.isPostgreSQL() && !result) {
        QCOMPARE(rolledBackAfterFailure(test), QStringList());
        return;
    }
    QCOMPARE(logValues(test.db()), values);
}

// A name after EXEC is relative to the file it is written in, not to the first script or the
// process's working directory. The chain is scripts/main.sql, scripts/sub/more.sql,
// scripts/sub/deeper.sql, and the rows 1 to 4 come out in order only if each file is found and the
// outer one resumes after it.
void TestSQLScripts::execFindsFilesBesideTheirScript()
{
    OPEN_LOG_DATABASE(test);
    QVERIFY(
        test.writeFile("scripts/main.sql", insert("1") + "EXEC 'sub/more.sql';\n" + insert("4")));
    // Uses the long, lower-case form "execute" and double quotes, so the spelling of the command
    // is covered along with the lookup.
    QVERIFY(test.writeFile("scripts/sub/more.sql", insert("2") + "execute \"deeper.sql\";\n"));
    QVERIFY(test.writeFile("scripts/sub/deeper.sql", insert("3")));
    // A file of the same name beside the outer script must not be taken.
    QVERIFY(test.writeFile("scripts/deeper.sql", insert("wrong")));

    QVERIFY(SQLTableWidget::executeScriptFile(test.filePath("scripts/main.sql"), test.db()));
    QCOMPARE(logValues(test.db()), QStringList({ "1", "2", "3", "4" }));

    // A caller may set _dir itself, and a bare file name is then looked up there. The run changes
    // directories for the nested files but has to put the caller's value back.
    SQLTableWidget::_dir = test.filePath("scripts") + "/";
    const bool fromDir = SQLTableWidget::executeScriptFile("main.sql", test.db());
    const QString dirAfter = SQLTableWidget::_dir;
    // Cleared before any check, since a failing QVERIFY returns at once and cleanup() would then
    // report the leftover _dir as a second error.
    SQLTableWidget::_dir.clear();
    QVERIFY(fromDir);
    QCOMPARE(dirAfter, test.filePath("scripts") + "/");
    // The log was not emptied in between, so the second run shows as the same four rows once more.
    QCOMPARE(logValues(test.db()), QStringList({ "1", "2", "3", "4", "1", "2", "3", "4" }));
}

// A file that cannot be opened is treated in two ways: named inside a script it is passed over and
// the script still succeeds, but given directly to executeScriptFile it makes the call return
// false.
void TestSQLScripts::missingFiles()
{
    OPEN_LOG_DATABASE(test);
    QVERIFY(test.writeFile("main.sql", insert("a") + "EXEC 'missing.sql';\n" + insert("b")));

    // ignoreMessage() does more than hide the output: the test fails if the message does not come.
    // The message carries the name as the script wrote it, without the directory.
    QTest::ignoreMessage(QtDebugMsg, "Can`t open file \"missing.sql\" !");
    QVERIFY(SQLTableWidget::executeScriptFile(test.filePath("main.sql"), test.db()));
    QCOMPARE(logValues(test.db()), QStringList({ "a", "b" }));

    QTest::ignoreMessage(QtDebugMsg, "Can`t open file \"no/such/file.sql\" !");
    QVERIFY(!SQLTableWidget::executeScriptFile("no/such/file.sql", test.db()));
}

// A file that is still being run is not entered again. The EXEC is skipped with a message and the
// script around it carries on, so the outermost call still returns true.
void TestSQLScripts::selfIncludingScriptsStop()
{
    OPEN_LOG_DATABASE(test);
    QVERIFY(test.writeFile("self.sql", insert("s1") + "EXEC self.sql;\n" + insert("s2")));
    QVERIFY(test.writeFile("a.sql", insert("a1") + "EXEC 'b.sql';\n" + insert("a2")));
    // The path is spelled "./a.sql" while the file was opened under another name, so a plain
    // comparison of the names would not notice the circle and the scripts would call each other
    // without end.
    QVERIFY(test.writeFile("b.sql", insert("b1") + "EXEC './a.sql';\n" + insert("b2")));

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\"self.sql\" again"));
    QVERIFY(SQLTableWidget::executeScriptFile(test.filePath("self.sql"), test.db()));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\"./a.sql\" again"));
    QVERIFY(SQLTableWidget::executeScriptFile(test.filePath("a.sql"), test.db()));
    // For the pair of files: a1, then b1 from b.sql, the second call of a.sql skipped, then b2 and
    // finally a2.
    QCOMPARE(logValues(test.db()), QStringList({ "s1", "s2", "a1", "b1", "b2", "a2" }));
}

// The "fix" column is the last argument of executeScript, which turns MariaDB's auto_increment
// into SQLite's word. A row expects false where the resulting CREATE TABLE is one its database
// does not understand.
void TestSQLScripts::fixAutoIncrement_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("fix");
    QTest::addColumn<bool>("result");

    QTest::newRow("sqlite, fixed") << "QSQLITE"
                                   << "auto_increment" << true << true;
    QTest::newRow("sqlite, not fixed") << "QSQLITE"
                                       << "auto_increment" << false << false;
    // Only the lower-case word is replaced, so the capitals reach SQLite unchanged and the CREATE
    // TABLE fails.
    QTest::newRow("sqlite, capitals are not fixed") << "QSQLITE"
                                                    << "AUTO_INCREMENT" << true << false;
    QTest::newRow("mariadb, not fixed") << "QMYSQL"
                                        << "auto_increment" << false << true;
    // MariaDB does not know SQLite's word: the fix really changed the statement.
    QTest::newRow("mariadb, fixed") << "QMYSQL"
                                    << "auto_increment" << true << false;
}

void TestSQLScripts::fixAutoIncrement()
{
    QFETCH(QString, driver);
    QFETCH(QString, keyword);
    QFETCH(bool, fix);
    QFETCH(bool, result);

    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    // The keyword appears twice with different roles: as part of the column definition, where it
    // may be replaced, and as a quoted value in the first INSERT, where it may not.
    const QString script = QStringLiteral("CREATE TABLE counted (id INTEGER PRIMARY KEY %1, "
                                          "v VARCHAR(40));\n"
                                          "INSERT INTO counted (v) VALUES ('auto_increment');\n"
                                          "INSERT INTO counted (v) VALUES ('second');\n")
                               .arg(keyword);
    QCOMPARE(SQLTableWidget::executeScript(script, test.db(), false, fix), result);
    // The rows that expect false failed at the CREATE TABLE, so there is no table to look into.
    if (!result)
        return;
    // The inserts give no id, so 1 and 2 show that the database itself numbered the rows.
    QCOMPARE(TestDatabase::column(test.db(), "SELECT id FROM counted ORDER BY id"),
        QStringList({ "1", "2" }));
    // Text inside quotes is data and keeps its spelling.
    QCOMPARE(TestDatabase::column(test.db(), "SELECT v FROM counted WHERE id = 1"),
        QStringList({ "auto_increment" }));
}

// Runs a whole schema file with tables, data and a view, and then checks values chosen to mislead
// a splitter of statements: semicolons, comment marks and doubled quotes inside texts.
void TestSQLScripts::schemaScript()
{
    QFETCH(QString, driver);
    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    // The path relies on ZI_TEST_DATA_DIR being a string literal, which the compiler joins with
    // the file name. Of the two drivers used here, only SQLite gets the auto_increment fix.
    QVERIFY(SQLTableWidget::executeScriptFile(
        ZI_TEST_DATA_DIR "/music_schema.sql", test.db(), false, !test.isMariaDB()));

    const QSqlDatabase db = test.db();
    // Gives the count as a list of one text, the form in which TestDatabase::column returns it, so
    // that a failed query shows its answer in the comparison.
    auto count = [&db](const char* table) {
        return TestDatabase::column(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    };
    QCOMPARE(count("artists"), QStringList({ "3" }));
    QCOMPARE(count("albums"), QStringList({ "3" }));
    QCOMPARE(count("genres"), QStringList({ "3" }));
    QCOMPARE(count("tracks"), QStringList({ "5" }));
    QCOMPARE(count("playlist_tracks"), QStringList({ "2" }));
    QCOMPARE(TestDatabase::column(db, "SELECT name FROM artists ORDER BY id"),
        QStringList(
            { "Nina Simone", QString::fromUtf8("Sigur R\u00f3s"), "The 'Semicolons'; Band" }));
    QCOMPARE(TestDatabase::column(db, "SELECT name FROM genres ORDER BY id"),
        QStringList({ "jazz", "rock; pop", "post-rock" }));
    QCOMPARE(TestDatabase::column(db, "SELECT title FROM albums ORDER BY id"),
        QStringList({ "Pastel Blues", QString::fromUtf8("\u00c1g\u00e6tis byrjun"),
            "Live--Remastered /* bonus */" }));
    // "EXEC nothing;" is a value here. If the runner looked for EXEC inside quoted text it would
    // try to open a file and damage the INSERT around it.
    QCOMPARE(TestDatabase::column(db, "SELECT notes FROM tracks ORDER BY id"),
        QStringList({ "call -- and response", "", "/* silence */", "EXEC nothing;",
            "\"quoted\"; `ticks`" }));
    QCOMPARE(TestDatabase::column(db, "SELECT total_s FROM album_lengths ORDER BY album_id"),
        QStringList({ "366", "700", "180" }));
    QCOMPARE(TestDatabase::column(db,
                 "SELECT tracks.title FROM playlist_tracks JOIN tracks ON "
                 "tracks.id = playlist_tracks.track_id ORDER BY slot"),
        QStringList({ "Stop; Go", "Nobody's Fault But Mine" }));
}

void TestSQLScripts::dumpsLoadAsTheClientsLoadThem_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("dump");
    // Written by mariadb-dump 10.11 and by sqlite3 3.40 .dump from the music schema and data,
    // with rows of backslashes, quotes and line ends added through each client.
    QTest::newRow("QMYSQL: mariadb-dump") << "QMYSQL" << ZI_TEST_DATA_DIR "/music_mariadb_dump.sql";
    QTest::newRow("QSQLITE: sqlite3 .dump")
        << "QSQLITE" << ZI_TEST_DATA_DIR "/music_sqlite_dump.sql";
}

// Loads the same dump into two fresh databases, "ours" with the runner and "theirs" with the
// client, and expects equal rows in every table and in the view album_lengths.
void TestSQLScripts::dumpsLoadAsTheClientsLoadThem()
{
    QFETCH(QString, driver);
    QFETCH(QString, dump);
    TestDatabase ours(driver);
    QVERIFY2(ours.open(), qPrintable(ours.error()));
    TestDatabase theirs(driver);
    QVERIFY2(theirs.open(), qPrintable(theirs.error()));

    QVERIFY(SQLTableWidget::executeScriptFile(dump, ours.db()));
    const QString failed = loadWithClient(theirs, dump);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    for (const char* table : { "artists", "albums", "genres", "tracks", "playlists",
             "playlist_tracks", "album_lengths" }) {
        // The client's rows are checked first: if a table were empty or could not be read on both
        // sides, the comparison would succeed without having compared anything.
        const QStringList expected = tableRows(theirs.db(), table);
        QVERIFY2(!expected.isEmpty() && !expected.first().startsWith("query failed"),
            qPrintable(table + (": " + expected.value(0))));
        QCOMPARE(tableRows(ours.db(), table), expected);
    }
    // These fixed values do not depend on the client. They cover a quote, a backslash directly
    // before the closing quote and real line ends. mariadb-dump writes such a path as 'Path
    // C:\\music\\', where the last quote ends the text because the backslash before it belongs to
    // a pair.
    QCOMPARE(TestDatabase::column(ours.db(), "SELECT name FROM artists WHERE id=4"),
        QStringList({ "Up An' Atom" }));
    QCOMPARE(TestDatabase::column(ours.db(), "SELECT title FROM tracks WHERE id=6"),
        QStringList({ "Path C:\\music\\" }));
    QCOMPARE(TestDatabase::column(ours.db(), "SELECT notes FROM tracks WHERE id=6"),
        QStringList({ "two\nlines and a tab\there" }));
    // The load is committed: a second connection sees it.
    QCOMPARE(TestDatabase::column(ours.openSecondConnection(), "SELECT COUNT(*) FROM tracks"),
        QStringList({ "7" }));
}

// The triggers and routines of a database as the server keeps them, without the character
// sets of the connection that made them (Qt's and the client's differ).
QStringList triggersAndRoutines(const QSqlDatabase& db)
{
    // Works on MariaDB only and needs a procedure called restock. The entries come in a fixed
    // order, triggers, then routines, then the text of restock, so two databases can be compared
    // entry by entry.
    QStringList rows = queryRows(db,
        "SELECT TRIGGER_NAME, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_TIMING, "
        "ACTION_STATEMENT, SQL_MODE, DEFINER FROM information_schema.TRIGGERS "
        "WHERE TRIGGER_SCHEMA = DATABASE() ORDER BY TRIGGER_NAME");
    rows += queryRows(db,
        "SELECT ROUTINE_NAME, ROUTINE_TYPE, ROUTINE_DEFINITION, SQL_MODE, DEFINER "
        "FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() ORDER BY ROUTINE_NAME");
    QSqlQuery create(db);
    if (!create.exec("SHOW CREATE PROCEDURE restock") || !create.next())
        return rows << QStringLiteral("SHOW CREATE PROCEDURE failed: ") + create.lastError().text();
    // SHOW CREATE PROCEDURE answers with the name, the SQL mode and then the full statement, so
    // index 2 is the statement.
    return rows << create.value(2).toString();
}

void TestSQLScripts::callsOfProceduresWithResults_data()
{
    // There is no driver column, since the test works with MariaDB alone. In the first row "c" is
    // absent because the broken call comes before its INSERT.
    QTest::addColumn<bool>("ignoreErrors");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("failure stops") << false << false << QStringList({ "a", "b" });
    QTest::newRow("failure ignored") << true << true << QStringList({ "a", "b", "c" });
}

// Each CALL answers with one result per SELECT; the failure of a statement after a SELECT is
// only told in a later result.
void TestSQLScripts::callsOfProceduresWithResults()
{
    QFETCH(bool, ignoreErrors);
    QFETCH(bool, result);
    QFETCH(QStringList, values);
    TestDatabase test(QStringLiteral("QMYSQL"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    // With the delimiter set to $$, the semicolons inside the bodies do not end the CREATE
    // statements. answer() gives two results before it writes its log row; broken() gives one
    // result before its INSERT fails.
    QVERIFY(SQLTableWidget::executeScript(QByteArray(logTable)
            + "DELIMITER $$\n"
              "CREATE PROCEDURE answer(v VARCHAR(9)) BEGIN SELECT v; SELECT 2; "
              "INSERT INTO log (v) VALUES (v); END $$\n"
              "CREATE PROCEDURE broken() BEGIN SELECT 1; INSERT INTO missing VALUES (1); END $$\n"
              "DELIMITER ;\n",
        test.db(), false, false));

    // The second CALL runs only if the runner has read all results of the first; otherwise the
    // MariaDB connection refuses the next statement as out of sync. Reading to the end is also
    // what reveals the failure inside broken().
    const QString script
        = QStringLiteral("CALL answer('a');\nCALL answer('b');\nCALL broken();\n") + insert("c");
    QCOMPARE(SQLTableWidget::executeScript(script, test.db(), ignoreErrors, false), result);
    QCOMPARE(logValues(test.db()), values);
    // Only a successful run is committed, so the second connection is asked only in that case.
    if (result)
        QCOMPARE(logValues(test.openSecondConnection()), values);
}

void TestSQLScripts::triggersAndRoutinesLoadAsTheClientLoadsThem_data()
{
    QTest::addColumn<QString>("script");
    // A stock schema whose trigger, procedure and function bodies hold ';', '#', "--" and
    // "DELIMITER" in quoted text, written by hand with DELIMITER // and '#' comments; its rows are
    // made by calling the procedure, so the trigger logs them. And its dump by mariadb-dump
    // --routines 10.11, with the ;; terminator and the trigger in executable comments.
    QTest::newRow("by hand") << ZI_TEST_DATA_DIR "/stock_schema_mysql.sql";
    QTest::newRow("mariadb-dump") << ZI_TEST_DATA_DIR "/stock_mariadb_dump.sql";
}

void TestSQLScripts::triggersAndRoutinesLoadAsTheClientLoadsThem()
{
    QFETCH(QString, script);
    TestDatabase ours(QStringLiteral("QMYSQL"));
    QVERIFY2(ours.open(), qPrintable(ours.error()));
    TestDatabase theirs(QStringLiteral("QMYSQL"));
    QVERIFY2(theirs.open(), qPrintable(theirs.error()));

    // The scripts already use MariaDB's own words, so the auto_increment fix stays off; with it
    // the CREATE TABLE statements would be refused.
    QVERIFY(SQLTableWidget::executeScriptFile(script, ours.db(), false, false));
    const QString failed = loadWithClient(theirs, script);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const QStringList expected = triggersAndRoutines(theirs.db());
    // One trigger, one procedure, one function and the full text of restock make four entries.
    // Checking the number and the first entry on the client's side keeps two equally failed reads
    // from counting as a match.
    QCOMPARE(expected.size(), 4);
    QVERIFY2(
        expected.first().startsWith("items_log|UPDATE|items|AFTER|"), qPrintable(expected.first()));
    QCOMPARE(triggersAndRoutines(ours.db()), expected);
    for (const char* table : { "items", "moves" })
        QCOMPARE(tableRows(ours.db(), table), tableRows(theirs.db(), table));

    // Both work: the procedure runs its statements, the trigger logs the change.
    for (TestDatabase* target : { &ours, &theirs }) {
        // The query lives for one pass of the loop, so whatever the procedure still had to deliver
        // is released before the connection is used for the comparisons below.
        QSqlQuery call(target->db());
        QVERIFY2(call.exec("CALL restock(3, 4)"), qPrintable(call.lastError().text()));
        QVERIFY(call.next());
        QCOMPARE(call.value(0).toString(), QStringLiteral("DELIMITER ;; is text here"));
    }
    QCOMPARE(tableRows(ours.db(), "moves"), tableRows(theirs.db(), "moves"));
    QCOMPARE(
        tableRows(ours.db(), "moves").last(), QStringLiteral("3|3|4|qty; # changed -- here */"));
    // The cast to CHAR lets the server write out the number, so the check sees its exact digits
    // and not what the driver makes of a decimal.
    for (TestDatabase* target : { &ours, &theirs })
        QCOMPARE(queryRows(target->db(), "SELECT CAST(stock_value() AS CHAR)"),
            QStringList({ "37037039.5786" }));
    QCOMPARE(queryRows(ours.db(), "SELECT name, qty, CAST(price AS CHAR) FROM items WHERE id = 1"),
        QStringList({ "bolt #8|15|0.1250" }));
}

void TestSQLScripts::sqliteTriggerScriptFires()
{
    TestDatabase test(QStringLiteral("QSQLITE"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    // The trigger's body holds semicolons of its own, one of them in the text 'big;', and the END
    // of a CASE before the END that closes the trigger. Cutting the statement at any of the
    // earlier places would send SQLite an incomplete CREATE TRIGGER.
    const QString script = QStringLiteral(
        "CREATE TABLE x (a); CREATE TABLE y (n);\n"
        "CREATE TRIGGER t AFTER INSERT ON x BEGIN\n"
        "  INSERT INTO y VALUES (CASE WHEN new.a > 1 THEN 'big;' ELSE 'small' END); END;\n"
        "INSERT INTO x VALUES (1); INSERT INTO x VALUES (2);\n");
    QVERIFY(SQLTableWidget::executeScript(script, test.db(), false, false));
    // The inserted 1 is not greater than 1 and gives "small", 2 gives "big;". Reading through a
    // second connection shows that the work was committed too.
    QCOMPARE(TestDatabase::column(test.openSecondConnection(), "SELECT n FROM y ORDER BY rowid"),
        QStringList({ "small", "big;" }));
}

// The dump is made during the test: the client loads a script into "source" and writes it out
// again. Runner and client then each load that dump into a new database, and schema, behaviour and
// rows are compared.
void TestSQLScripts::sqliteDumpWithTriggersLoadsAsTheClientLoadsIt()
{
    TestDatabase source(QStringLiteral("QSQLITE"));
    QVERIFY2(source.open(), qPrintable(source.error()));
    QString failed = loadWithClient(source, ZI_TEST_DATA_DIR "/sqlite_triggers.sql");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString dump = source.filePath(QStringLiteral("dump.sql"));
    failed = dumpWithSQLite3(source, dump);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    TestDatabase ours(QStringLiteral("QSQLITE"));
    QVERIFY2(ours.open(), qPrintable(ours.error()));
    TestDatabase theirs(QStringLiteral("QSQLITE"));
    QVERIFY2(theirs.open(), qPrintable(theirs.error()));
    QVERIFY(SQLTableWidget::executeScriptFile(dump, ours.db()));
    failed = loadWithClient(theirs, dump);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // sqlite_master keeps the text of each CREATE statement, so a trigger that was cut short or
    // altered would differ here.
    const QString schema
        = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    const QStringList expected = queryRows(theirs.db(), schema);
    // Makes sure that the dump brought both triggers at all before the two schemas are compared.
    QCOMPARE(expected.filter(QRegularExpression("^trigger\\|")).size(), 2);
    // Committed, and by the runner: the dump's own COMMIT did not end it half-way.
    QCOMPARE(queryRows(ours.openSecondConnection(), schema), expected);
    // SQLite refuses to begin a transaction inside another, so a successful transaction() shows
    // that the load left none open. The rollback in the next step closes the one begun here.
    QVERIFY(!ours.db().driver()->hasFeature(QSqlDriver::Transactions) || ours.db().transaction());
    QVERIFY(ours.db().rollback());

    // Both triggers work as in the client's database: one logs, one refuses.
    for (TestDatabase* target : { &ours, &theirs }) {
        // Changing both databases in the same way before the rows are compared makes the
        // comparison cover the effect of the triggers as well as the loaded data.
        QSqlQuery query(target->db());
        QVERIFY2(
            query.exec("UPDATE stock SET qty = qty + 1"), qPrintable(query.lastError().text()));
        // This INSERT has to fail, and with the trigger's own message; any other error would mean
        // that something else refused the row.
        QVERIFY(!query.exec("INSERT INTO stock VALUES (3, '', 1)"));
        QVERIFY2(query.lastError().text().contains("empty name; refused"),
            qPrintable(query.lastError().text()));
    }
    // sqlite_sequence is SQLite's own table for AUTOINCREMENT counters. If the load lost it, later
    // rows could get other ids than in the client's database.
    for (const char* table : { "stock", "moves", "totals", "sqlite_sequence" }) {
        const QStringList rows = tableRows(theirs.db(), table);
        QVERIFY2(rows.size() >= 1 && !rows.first().startsWith("query failed"), table);
        QCOMPARE(tableRows(ours.db(), table), rows);
    }
    QCOMPARE(queryRows(ours.db(), "SELECT kind FROM moves ORDER BY id"),
        QStringList({ "in; up", "out", "in; up", "in; up" }));
}

void TestSQLScripts::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("kind");
    for (const QString& driver : TestDatabase::drivers()) {
        for (const char* kind : { "device", "FIFO", "directory" })
            QTest::addRow("%s: %s", qPrintable(driver), kind) << driver << QString::fromUtf8(kind);
    }
}

// /dev/zero never ends and a FIFO blocks its reader until a writer comes: neither may be read.
void TestSQLScripts::onlyRegularFilesAreRead()
{
    OPEN_LOG_DATABASE(test);
    QFETCH(QString, kind);
    QString path = QStringLiteral("/dev/zero");
    // The FIFO and the directory are made inside the test's own directory and are named like
    // scripts, so the name gives no hint; only the kind of file can lead to the refusal.
    if (kind == QLatin1String("FIFO")) {
        path = test.filePath(QStringLiteral("fifo.sql"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("directory")) {
        path = test.filePath(QStringLiteral("scripts.sql"));
        QVERIFY(QDir().mkpath(path));
    }
    // The path is escaped because its dots and other special characters would otherwise act as
    // parts of the pattern.
    const QRegularExpression refused(QStringLiteral("Not reading \"%1\": it is not a regular file")
                                         .arg(QRegularExpression::escape(path)));

    QTest::ignoreMessage(QtDebugMsg, refused);
    QVERIFY(!SQLTableWidget::executeScriptFile(path, test.db()));
    // Named by a script, the file is passed over as a missing one is, and the script goes on.
    // Names in scripts are relative to the script's directory.
    const QString relative = QDir(test.filePath(QString())).relativeFilePath(path);
    QVERIFY(test.writeFile(
        "main.sql", insert("a") + "EXEC '" + relative.toUtf8() + "';\n" + insert("b")));
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression(QStringLiteral("Not reading \"%1\": it is not a regular file")
                               .arg(QRegularExpression::escape(relative))));
    QVERIFY(SQLTableWidget::executeScriptFile(test.filePath("main.sql"), test.db()));
    QCOMPARE(logValues(test.db()), QStringList({ "a", "b" }));
    if (kind == QLatin1String("FIFO")) {
        // No reader holds it open: a writer that will not wait finds nobody.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        // Saved at once, because close() and the test macros may change errno.
        const int error = errno;
        if (writer >= 0)
            ::close(writer);
        QCOMPARE(writer, -1);
        QCOMPARE(error, ENXIO);
    }
}

void TestSQLScripts::postgreSQLDialect_data()
{
    QTest::addColumn<bool>("copyAsInserts");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("rows");
    // Every case runs twice, once for each way of sending the rows of a COPY block, and both have
    // to give the same result.
    for (const bool copyAsInserts : { false, true })
        addPostgreSQLDialectRows(copyAsInserts);
}

void TestSQLScripts::addPostgreSQLDialectRows(bool copyAsInserts)
{
    // Adds the row, fills in the first column and returns the row, so each case streams only the
    // script, the result and the expected log. The suffix keeps the tags of the two passes apart.
    const auto newRow = [copyAsInserts](const char* name) -> QTestData& {
        return QTest::addRow("%s%s", name, copyAsInserts ? " (COPY rows as INSERTs)" : "")
            << copyAsInserts;
    };

    newRow("E'' string") << "INSERT INTO log (v) VALUES (E'a\\'; b\\\\');" << true
                         << QStringList({ "a'; b\\" });
    // In a plain string the backslash is an ordinary character, so 'C:\' ends at its second quote.
    // Reading \' as an escape would swallow the second INSERT.
    newRow("plain string keeps backslashes")
        << "INSERT INTO log (v) VALUES ('C:\\'); INSERT INTO log (v) VALUES ('x');" << true
        << QStringList({ "C:\\", "x" });
    // A dollar-quoted body ends only at its own tag: the '$$' inside $fn$ ... $fn$ is plain text.
    // add_log appends a semicolon, which turns '$$' into "$$;".
    newRow("dollar-quoted bodies")
        << "CREATE FUNCTION add_log(x text) RETURNS void LANGUAGE plpgsql AS $$\n"
           "BEGIN INSERT INTO log (v) VALUES (x || ';'); END; $$;\n"
           "DO $fn$ BEGIN PERFORM add_log('$$'); END $fn$;\nSELECT add_log('two');"
        << true << QStringList({ "$$;", "two;" });
    newRow("nested comment") << "/* a /* b; */ INSERT INTO log (v) VALUES ('no'); */ "
                                "INSERT INTO log (v) VALUES ('yes');"
                             << true << QStringList({ "yes" });
    // Lines that start with a backslash are commands for psql, not for the server, which would
    // reject them. \connect does not change the connection either: both rows arrive in the same
    // log.
    newRow("psql commands are not sent")
        << "\\restrict k3y\nINSERT INTO log (v) VALUES ('a');\n\\connect -\n"
           "\\set ON_ERROR_STOP on\nINSERT INTO log (v) VALUES ('b');\n\\unrestrict k3y\n"
        << true << QStringList({ "a", "b" });
    // In a COPY row \N stands for NULL, \t for a tab, and \303\251 for the two UTF-8 bytes of é.
    // The line \\. is data with the value \. while a line with \. alone ends the block, after
    // which normal statements go on.
    newRow("COPY block") << "COPY log (v) FROM stdin;\nplain\ntab\\there\n\\N\nback\\\\slash\n"
                            "octal \\303\\251 hex \\x41\nline\\nend\n\\\\.\n\\.\n"
                            "INSERT INTO log (v) VALUES ('after');"
                         << true
                         << QStringList({ "plain", "tab\there", "NULL", "back\\slash",
                                QString::fromUtf8("octal \u00e9 hex A"), "line\nend", "\\.",
                                "after" });
    // Without a closing \. line the end of the script ends the block. The columns are separated by
    // a tab, and the semicolon in "x;y" is part of the value.
    newRow("COPY block with its columns, until the end of the script")
        << "COPY log (id, v) FROM stdin;\n7\tx;y\n8\t\\N" << true << QStringList({ "x;y", "NULL" });
    // The id is not a number, so the row is refused in both modes, the script stops before the
    // INSERT, and the log is empty after the rollback.
    newRow("COPY rows that fail")
        << "COPY log (id, v) FROM stdin;\nnot a number\tx\n\\.\nINSERT INTO log (v) VALUES ('b');"
        << false << QStringList();
    newRow("COPY with options is not run")
        << "COPY log (v) FROM stdin WITH (FORMAT csv);\na\n\\.\nINSERT INTO log (v) VALUES ('b');"
        << false << QStringList();
}

void TestSQLScripts::postgreSQLDialect()
{
    QFETCH(bool, copyAsInserts);
    // Has to be set before the script runs; cleanup() switches it off again after the row.
    SQLScript::copyRowsAsInserts = copyAsInserts;
    QFETCH(QString, script);
    QFETCH(bool, result);
    QFETCH(QStringList, rows);
    TestDatabase test(QStringLiteral("QPSQL"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    // This run commits the table on its own, so the rollback after a failing script does not take
    // the table with it and the last query still finds it.
    QVERIFY(SQLTableWidget::executeScript(logTableFor(test), test.db(), false, false));

    QCOMPARE(SQLTableWidget::executeScript(script, test.db(), false, false), result);
    if (!result)
        QVERIFY(test.db().rollback());
    // Nothing was left half-sent: the connection answers at once.
    QCOMPARE(queryRows(test.db(), "SELECT v FROM log ORDER BY id"), rows);
}

// The line a message names counts the rows of the COPY blocks before it.
void TestSQLScripts::unterminatedQuoteAfterCopyRowsNamesItsLine()
{
    TestDatabase test(QStringLiteral("QPSQL"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    QVERIFY(SQLTableWidget::executeScript(logTableFor(test), test.db(), false, false));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("quoted text that begins on line 5:"));
    QVERIFY(!SQLTableWidget::executeScript(
        "COPY log (v) FROM stdin;\na\nb\n\\.\nINSERT INTO log (v) VALUES ('x);\n", test.db()));
}

void TestSQLScripts::pgDumpsLoadAsPsqlLoadsThem_data()
{
    // The options go to pg_dump. With --inserts the dump holds INSERT statements in place of COPY
    // blocks, so copyAsInserts would make no difference and that row needs no second variant.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("copyAsInserts");
    QTest::newRow("plain (COPY blocks)") << QStringList() << false;
    QTest::newRow("plain (COPY rows as INSERTs)") << QStringList() << true;
    QTest::newRow("--inserts") << QStringList({ "--inserts" }) << false;
}

namespace {

// What a load leaves in a database of the PostgreSQL music fixture: per table its row count
// and the md5 of its ordered rows, the sequences, functions, triggers and the view.
QStringList postgreSQLState(const QSqlDatabase& db)
{
    // The first four entries are the tables in the order of this list; the caller relies on
    // "track" having index 3. A failed query also adds an entry, which then shows up in the
    // comparison.
    QStringList state;
    for (const char* table : { "artist", "genre", "album", "track" })
        state += queryRows(db,
            QStringLiteral("SELECT '%1', count(*), md5(coalesce(string_agg(t::text, E'\\n' ORDER "
                           "BY t::text), '')) FROM public.%1 t")
                .arg(table));
    state += queryRows(db, "SELECT sequencename, last_value FROM pg_sequences ORDER BY 1");
    state += queryRows(db,
        "SELECT proname, prosrc FROM pg_proc WHERE pronamespace = 'public'::regnamespace "
        "ORDER BY 1");
    // tgisinternal marks triggers that PostgreSQL makes by itself, for instance for foreign keys;
    // only those written in the schema are wanted here.
    state += queryRows(db,
        "SELECT tgname, pg_get_triggerdef(oid) FROM pg_trigger WHERE NOT tgisinternal ORDER BY 1");
    state += queryRows(db, "SELECT pg_get_viewdef('public.album_lengths'::regclass)");
    return state;
}

QString searchPath(const QSqlDatabase& db)
{
    return TestDatabase::column(db, QStringLiteral("SHOW search_path")).value(0);
}

} // namespace

void TestSQLScripts::pgDumpsLoadAsPsqlLoadsThem()
{
    QFETCH(QStringList, options);
    QFETCH(bool, copyAsInserts);
    SQLScript::copyRowsAsInserts = copyAsInserts;
    TestDatabase source(QStringLiteral("QPSQL"));
    QVERIFY2(source.open(), qPrintable(source.error()));
    // psql loads the fixture, so the source does not depend on the runner under test.
    QString failed = loadWithPsql(source, ZI_TEST_DATA_DIR "/music_postgresql.sql");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString dump = source.filePath(QStringLiteral("dump.sql"));
    failed = runPostgreSQLClient(
        source, QStringLiteral("pg_dump"), options + QStringList({ "-f", dump }));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QFile dumpFile(dump);
    QVERIFY(dumpFile.open(QIODevice::ReadOnly));
    // Confirms that the dump has the form the row is about: COPY blocks when no option was given,
    // none with --inserts.
    QCOMPARE(dumpFile.readAll().contains("FROM stdin;\n"), options.isEmpty());

    TestDatabase ours(QStringLiteral("QPSQL"));
    QVERIFY2(ours.open(), qPrintable(ours.error()));
    TestDatabase theirs(QStringLiteral("QPSQL"));
    QVERIFY2(theirs.open(), qPrintable(theirs.error()));
    // Read before the load, because pg_dump writes a statement into its dumps that sets the search
    // path to nothing for the session.
    const QString pathBefore = searchPath(ours.db());
    QVERIFY(SQLTableWidget::executeScriptFile(dump, ours.db()));
    failed = loadWithPsql(theirs, dump);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The dump empties the search path for itself; the connection keeps serving unqualified names.
    QCOMPARE(searchPath(ours.db()), pathBefore);

    const QStringList expected = postgreSQLState(theirs.db());
    // Twelve entries and 3004 tracks on psql's side make sure that the state to compare with is
    // complete and not a list of errors.
    QVERIFY2(expected.size() == 12 && expected.value(3).startsWith("track|3004|"),
        qPrintable(expected.join('\n')));
    // Asked through a new connection, so that only committed work counts.
    QCOMPARE(postgreSQLState(ours.openSecondConnection()), expected);
    // These rows hold values that are easily damaged on the way. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, and the long prices need all their digits. The bytes 00ff10
    // begin with a zero byte, 5c2e spells \. and must not end the COPY block, and the empty cover
    // in the second row has to stay different from the NULL in the third.
    QCOMPARE(queryRows(ours.db(),
                 "SELECT unit_price::text, plays, encode(cover, 'hex'), name, composer "
                 "FROM track WHERE track_id <= 4 ORDER BY track_id"),
        QStringList({ "0.9900000000|9007199254740993|00ff10|Be My Husband|NULL",
            QString::fromUtf8(
                "12345678901234567890.1234567890|NULL||Sv\u00e9fn-g-englar|J\u00f3nsi"),
            "0.0000000000|-1|NULL|Stop; Go\r\nNow|a\\b\\\\c",
            "0.0000000001|0|5c2e|\\.|\x01\x7f end" }));

    // The sequences, the trigger and the functions go on as in psql's load.
    for (TestDatabase* target : { &ours, &theirs }) {
        // Neither INSERT gives an id, so both depend on sequences that continue after the loaded
        // rows; a sequence left at its start would hand out a number already in use.
        QSqlQuery query(target->db());
        QVERIFY2(query.exec("INSERT INTO track (album_id, name, milliseconds, unit_price) "
                            "VALUES (2, 'new', 5, 1)"),
            qPrintable(query.lastError().text()));
        QVERIFY2(query.exec("INSERT INTO artist (name) VALUES ('next')"),
            qPrintable(query.lastError().text()));
    }
    // Gathers the track counts, the totals from the view and the highest ids in one query, so a
    // single comparison covers what the inserts changed in both databases.
    const char* const effects
        = "SELECT a.album_id, a.track_count, l.total_ms, "
          "(SELECT max(artist_id) FROM artist), (SELECT max(track_id) FROM "
          "track) FROM album a JOIN album_lengths l USING (album_id) ORDER BY 1";
    QCOMPARE(queryRows(ours.db(), effects), queryRows(theirs.db(), effects));
    QCOMPARE(queryRows(ours.db(), "SELECT max(artist_id) FROM artist"), QStringList({ "41" }));
}

// Supplies main() with a Qt application object. The moc output is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSQLScripts)
#include "tst_sql_scripts.moc"
