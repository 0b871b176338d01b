// Times SQLTableWidget::executeScriptFile on a generated script of 1 000 000 INSERT statements
// with comments, against the sqlite3 shell (reading the same file inside one transaction) and
// against the mariadb client's "source" (also inside one transaction), and on PostgreSQL on the
// dumps pg_dump writes of as many rows (plain, with COPY blocks, and --inserts) against
// "psql -f". The peak memory a load adds to the process is printed beside its time. The server
// parts need the private test servers: scripts/mariadb-test-server.sh start DIR &&
// source DIR/env, and the same with scripts/postgresql-test-server.sh.
//
// Usage: bench_sql_script [statements] [repetitions]

#include "../../jov_sql_table/tests/process_memory.h"
#include "sql_table_widget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Connection data of one test server. The same struct serves both servers, each read from its own
// set of environment variables.
struct Settings {
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
    // Only host, port and user are required. The database name and the password may be empty and
    // are handed on as they are.
    bool complete() const { return !host.isEmpty() && !port.isEmpty() && !user.isEmpty(); }
};

Settings postgreSQLSettings()
{
    // The values fill Settings by position. All five are QStrings, so a swapped pair would still
    // compile. An unset variable gives an empty string, which complete() then reports for host,
    // port or user.
    return { qEnvironmentVariable("ZI_TEST_PSQL_HOST"), qEnvironmentVariable("ZI_TEST_PSQL_PORT"),
        qEnvironmentVariable("ZI_TEST_PSQL_DATABASE"), qEnvironmentVariable("ZI_TEST_PSQL_USER"),
        qEnvironmentVariable("ZI_TEST_PSQL_PASSWORD") };
}

// The largest growth of the peak memory over a load of ours, in kB.
qint64 s_peakGrowth = 0;

// Times a load of ours and keeps the memory it added at its peak.
struct PeakMeter {
    // The resident size is read first, in the initializer list, and the peak is reset after it, so
    // the destructor can subtract one from the other.
    PeakMeter()
        : before(ProcessMemory::statusKilobytes("VmRSS"))
    {
        // On Linux, writing 5 here sets the process's peak resident size (VmHWM) back to its
        // present size. Without it the peak of an earlier, larger load would be counted again. The
        // file closes as the constructor ends, so the reset takes effect before the load starts.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    ~PeakMeter()
    {
        // Keeps the largest growth of all repetitions until compare() sets it back to 0. With
        // 40000 kB before and a peak of 52288 kB the growth is 12288 kB, printed as 12 MB.
        s_peakGrowth = std::max(s_peakGrowth, ProcessMemory::statusKilobytes("VmHWM") - before);
    }
    qint64 before;
};

Settings mariaDBSettings()
{
    return { qEnvironmentVariable("ZI_TEST_MYSQL_HOST"), qEnvironmentVariable("ZI_TEST_MYSQL_PORT"),
        qEnvironmentVariable("ZI_TEST_MYSQL_DATABASE"), qEnvironmentVariable("ZI_TEST_MYSQL_USER"),
        qEnvironmentVariable("ZI_TEST_MYSQL_PASSWORD") };
}

// The table is made before the clock starts: in MariaDB a CREATE TABLE commits the open
// transaction, and every INSERT after it would then be committed (and flushed) on its own.
const char* const createTable = "CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(64) NOT "
                                "NULL, amount DOUBLE, note TEXT)";

// Statements like those of a data dump: values that look like SQL inside quotes, a line comment
// on every statement and a block comment every ten.
bool writeScript(const QString& path, int statements)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "-- Generated benchmark data\n"
           "/* Every row carries text with ';' and '--' in it. */\n";
    for (int i = 1; i <= statements; ++i) {
        if (i % 10 == 0)
            out << "/* rows " << i << " to " << i + 9 << " */\n";
        // The doubled quote is SQL's escape, so row 7 stores "note; it's row -- 7": a splitter
        // must not end the statement or start a comment inside it. QTextStream writes six
        // significant digits, so the amount of row 400001, 100000.25, appears as 100000. The runs
        // compare only the number of rows, so this rounding does not matter.
        out << "INSERT INTO bench (id, name, amount, note) VALUES (" << i << ", 'name " << i
            << "', " << i * 0.25 << ", 'note; it''s row -- " << i << "'); -- row " << i << '\n';
    }
    // The stream buffers its text. Without the flush, a failure to write the last part, such as on
    // a full disk, would come after the error check.
    out.flush();
    return file.error() == QFile::NoError;
}

// Lets a run choose which part of its work is timed: preparation goes before start() and the row
// count after stop(). A run that fails before stop() leaves 0 nanoseconds, and its false result
// keeps that figure from being printed.
struct Stopwatch {
    void start() { timer.start(); }
    void stop() { nanoseconds = timer.nsecsElapsed(); }
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
};

// A run prepares its database, then times its work with the stopwatch it is given; it returns
// false when it failed or left the wrong rows.
using Run = std::function<bool(Stopwatch&)>;

double bestSeconds(int repetitions, const Run& run, bool* ok)
{
    double best = 1e30;
    // The first failure ends the loop. Since compare() passes the same flag to both of its calls,
    // a failure of our load also skips the other program's runs, and the 1e30 returned then is not
    // printed.
    for (int i = 0; i < repetitions && *ok; ++i) {
        Stopwatch timer;
        *ok = run(timer);
        best = std::min(best, timer.nanoseconds / 1e9);
    }
    return best;
}

qlonglong rowCount(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    // A failed query gives -1, which matches no expected count because main() accepts only
    // positive statement counts.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM bench")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool runClient(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(input);
    // The client reads its commands from standard input and exits at the end of that input. With
    // the channel left open, the wait below, which has no time limit, would not return.
    process.closeWriteChannel();
    if (!process.waitForFinished(-1))
        return false;
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Times both runs and prints their figures; false when a run failed.
bool compare(const char* name, int repetitions, const Run& ours, const char* theirName,
    const Run& theirs, double goal = 1.2)
{
    bool ok = true;
    // Reset for each comparison, so that the memory printed belongs to this line's loads alone.
    // Only our runs create a PeakMeter, so the other program does not change it.
    s_peakGrowth = 0;
    const double oursSeconds = bestSeconds(repetitions, ours, &ok);
    const double theirSeconds = bestSeconds(repetitions, theirs, &ok);
    if (!ok) {
        std::printf("%s: a run failed or left the wrong number of rows\n", name);
        return false;
    }
    // The ratio is our best time over theirs: 3.0 s against 2.5 s prints 1.20. The goal is only
    // printed beside it, and a missed goal still returns true.
    std::printf("%-8s executeScriptFile %8.3f s   %-28s %8.3f s   ratio %.2f (goal <= %.2f)   "
                "peak memory +%lld MB\n",
        name, oursSeconds, theirName, theirSeconds, oursSeconds / theirSeconds, goal,
        static_cast<long long>(s_peakGrowth / 1024));
    return true;
}

// Loads the script into a new database file for every run, through our code or the sqlite3 shell.
// Both use the connection name "bench_sqlite", so each run has to remove it before the next one
// adds it again.
class SQLiteBench {
public:
    SQLiteBench(const QTemporaryDir& dir, const QString& script, int statements)
        : m_dir(dir)
        , m_script(script)
        , m_statements(statements)
    {
    }

    bool runOurs(Stopwatch& timer)
    {
        // The inner block destroys the QSqlDatabase handle before removeDatabase() is called. Qt
        // requires that no handle of a connection is still in use when it is removed.
        bool ok = false;
        {
            QSqlDatabase db = freshDatabase();
            // Declared after the database, so it is destroyed first and takes the peak before the
            // connection closes.
            const PeakMeter meter;
            timer.start();
            // A database whose table could not be created comes back closed, so the load is
            // skipped and the run fails.
            ok = db.isOpen() && SQLTableWidget::executeScriptFile(m_script, db);
            timer.stop();
            ok = ok && rowCount(db) == m_statements;
        }
        QSqlDatabase::removeDatabase("bench_sqlite");
        return ok;
    }

    bool runShell(Stopwatch& timer)
    {
        // The temporary handle is gone at the end of this statement, so the connection can be
        // removed and the file is closed before the shell opens it.
        bool ok = freshDatabase().isOpen();
        QSqlDatabase::removeDatabase("bench_sqlite");
        // Without the surrounding transaction SQLite would commit every INSERT on its own, and the
        // time would mostly measure those commits.
        const QByteArray input = "BEGIN;\n.read " + m_script.toUtf8() + "\nCOMMIT;\n";
        timer.start();
        // With -bail the shell stops at the first error and exits with a failure code. The time
        // includes starting the process.
        ok = ok && runClient("sqlite3", { "-bail", path() }, input);
        timer.stop();
        {
            // The rows are counted through a new connection, after the shell has exited and
            // outside the timed part.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_sqlite");
            db.setDatabaseName(path());
            ok = ok && db.open() && rowCount(db) == m_statements;
        }
        QSqlDatabase::removeDatabase("bench_sqlite");
        return ok;
    }

private:
    QString path() const { return m_dir.filePath("bench.sqlite"); }

    // A new database file holding the empty table.
    QSqlDatabase freshDatabase() const
    {
        // The result is not checked: if an old file stayed, CREATE TABLE would fail on the
        // existing table and the handle would be returned closed.
        QFile::remove(path());
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_sqlite");
        db.setDatabaseName(path());
        if (!db.open() || !QSqlQuery(db).exec(createTable))
            db.close();
        return db;
    }

    // Held by reference, so the directory must outlive this object. In main() it is declared
    // before the benches.
    const QTemporaryDir& m_dir;
    QString m_script;
    int m_statements;
};

// Keeps one connection open for its whole life and uses it to remake the database before each run
// and to count the rows after it. The process id in the database name keeps runs that overlap on
// one server apart.
class MariaDBBench {
public:
    MariaDBBench(
        const Settings& settings, const QTemporaryDir& dir, const QString& script, int statements)
        : m_settings(settings)
        , m_dir(dir)
        , m_script(script)
        , m_statements(statements)
        , m_database(QStringLiteral("zi_bench_%1").arg(QCoreApplication::applicationPid()))
    {
    }
    ~MariaDBBench()
    {
        // The order matters: the database is dropped while the connection is open, then the member
        // gives up its handle, and only then can the connection be removed.
        if (m_db.isOpen())
            QSqlQuery(m_db).exec("DROP DATABASE IF EXISTS " + m_database);
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench_mariadb");
    }
    // A copy's destructor would drop the database and remove the connection that the original
    // still uses.
    MariaDBBench(const MariaDBBench&) = delete;
    MariaDBBench& operator=(const MariaDBBench&) = delete;

    bool open()
    {
        m_db = QSqlDatabase::addDatabase("QMYSQL", "bench_mariadb");
        m_db.setHostName(m_settings.host);
        m_db.setPort(m_settings.port.toInt());
        // Connects to the configured database, because the benchmark's own does not exist until
        // freshDatabase() creates it and switches to it.
        m_db.setDatabaseName(m_settings.database);
        if (!m_db.open(m_settings.user, m_settings.password)) {
            std::printf("MariaDB: %s\n", qPrintable(m_db.lastError().text()));
            return false;
        }
        return writeClientOptions();
    }

    bool runOurs(Stopwatch& timer)
    {
        bool ok = freshDatabase();
        const PeakMeter meter;
        timer.start();
        // The session is already in the new database, so the script's INSERT statements find the
        // empty table there.
        ok = ok && SQLTableWidget::executeScriptFile(m_script, m_db);
        timer.stop();
        return ok && rowCount(m_db) == m_statements;
    }

    bool runClientSource(Stopwatch& timer)
    {
        bool ok = freshDatabase();
        // The COMMIT is needed for the check as well: rows left uncommitted are rolled back when
        // the client disconnects, and the count on m_db would not find them.
        const QByteArray input = "START TRANSACTION;\nsource " + m_script.toUtf8() + "\nCOMMIT;\n";
        timer.start();
        // The client accepts --defaults-extra-file only as its first option, so it has to stay
        // ahead of any argument added later.
        ok = ok
            && runClient(
                "mariadb", { "--defaults-extra-file=" + m_optionsFile, m_database }, input);
        timer.stop();
        return ok && rowCount(m_db) == m_statements;
    }

private:
    // The client reads the password from a file only its owner may read, not from its command
    // line, which other users can see.
    bool writeClientOptions()
    {
        m_optionsFile = m_dir.filePath("client.cnf");
        QFile file(m_optionsFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // Access is narrowed while the file is still empty, before the password is written to it.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // All four values go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, a "%4" inside an earlier value would be replaced too.
        const QString text
            = QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=\"%4\"\n")
                  .arg(m_settings.host, m_settings.port, m_settings.user, m_settings.password);
        return file.write(text.toUtf8()) > 0;
    }

    bool freshDatabase()
    {
        // Dropping the current database leaves the session without one, hence the USE before the
        // table is created. The first statement that fails ends the chain and fails the run.
        QSqlQuery query(m_db);
        return query.exec("DROP DATABASE IF EXISTS " + m_database)
            && query.exec("CREATE DATABASE " + m_database + " CHARACTER SET utf8mb4")
            && query.exec("USE " + m_database) && query.exec(createTable);
    }

    Settings m_settings;
    const QTemporaryDir& m_dir;
    QString m_script;
    int m_statements;
    QString m_database;
    QString m_optionsFile;
    QSqlDatabase m_db;
};

// pg_dump writes the rows of a source database; each run loads a dump into a new database.
class PostgreSQLBench {
public:
    // A PostgreSQL connection stays with one database, so an admin connection creates and drops
    // the others, and the source and target each get a connection of their own. Call prepare()
    // before any run, since the runs load the dumps it writes.
    PostgreSQLBench(const Settings& settings, const QTemporaryDir& dir, int statements)
        : m_settings(settings)
        , m_dir(dir)
        , m_statements(statements)
        , m_source(QStringLiteral("zi_bench_source_%1").arg(QCoreApplication::applicationPid()))
        , m_target(QStringLiteral("zi_bench_target_%1").arg(QCoreApplication::applicationPid()))
        , m_bindir(qEnvironmentVariable("ZI_TEST_PSQL_BINDIR"))
    {
    }
    ~PostgreSQLBench()
    {
        QSqlDatabase::removeDatabase("bench_pg_target");
        if (m_admin.isOpen()) {
            // PostgreSQL refuses to drop a database that has other sessions. FORCE ends them,
            // which matters when prepare() failed and its source connection is still registered.
            QSqlQuery(m_admin).exec("DROP DATABASE IF EXISTS " + m_source + " WITH (FORCE)");
            QSqlQuery(m_admin).exec("DROP DATABASE IF EXISTS " + m_target + " WITH (FORCE)");
        }
        m_admin = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench_pg_admin");
        // Does nothing after a successful prepare(), which has already removed this connection. It
        // cleans up when the filling failed and prepare() returned from inside its block.
        QSqlDatabase::removeDatabase("bench_pg_source");
    }
    PostgreSQLBench(const PostgreSQLBench&) = delete;
    PostgreSQLBench& operator=(const PostgreSQLBench&) = delete;

    // Fills the source database and writes both dumps of it.
    bool prepare()
    {
        m_admin = connection("bench_pg_admin", m_settings.database);
        if (!m_admin.isOpen() || !recreate(m_source))
            return false;
        {
            QSqlDatabase source = connection("bench_pg_source", m_source);
            QSqlQuery query(source);
            // The server generates the rows itself, with the same pattern as writeScript(): row 7
            // is 'name 7', 1.75 and "note; it's row -- 7".
            const bool filled = source.isOpen()
                && query.exec("CREATE TABLE bench (id integer PRIMARY KEY, name varchar(64) NOT "
                              "NULL, amount double precision, note text)")
                && query.exec(QStringLiteral("INSERT INTO bench SELECT i, 'name ' || i, i * 0.25, "
                                             "'note; it''s row -- ' || i FROM generate_series(1, "
                                             "%1) AS s (i)")
                                  .arg(m_statements));
            if (!filled) {
                std::printf("PostgreSQL: %s\n", qPrintable(query.lastError().text()));
                return false;
            }
        }
        QSqlDatabase::removeDatabase("bench_pg_source");
        // The first dump carries the rows in a COPY block, the second as one INSERT per row.
        return runPostgreSQLClient("pg_dump", m_source, { "-f", dumpPath(false) })
            && runPostgreSQLClient("pg_dump", m_source, { "--inserts", "-f", dumpPath(true) });
    }

    QString dumpPath(bool inserts) const
    {
        return m_dir.filePath(inserts ? "pg_inserts.sql" : "pg_plain.sql");
    }

    bool runOurs(Stopwatch& timer, bool inserts)
    {
        // The target is left empty, without the table, because the dump creates it. That work is
        // therefore part of the time on both sides.
        if (!recreate(m_target))
            return false;
        bool ok = false;
        {
            QSqlDatabase db = connection("bench_pg_target", m_target);
            const PeakMeter meter;
            timer.start();
            ok = db.isOpen() && SQLTableWidget::executeScriptFile(dumpPath(inserts), db);
            timer.stop();
            ok = ok && rowCount(db) == m_statements;
        }
        QSqlDatabase::removeDatabase("bench_pg_target");
        return ok;
    }

    bool runPsql(Stopwatch& timer, bool inserts)
    {
        if (!recreate(m_target))
            return false;
        timer.start();
        // -X skips the user's psqlrc, which could change how the script runs. Without
        // ON_ERROR_STOP psql would go on after a failed statement and still exit with 0.
        bool ok = runPostgreSQLClient(
            "psql", m_target, { "-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", dumpPath(inserts) });
        timer.stop();
        {
            QSqlDatabase db = connection("bench_pg_target", m_target);
            ok = ok && db.isOpen() && rowCount(db) == m_statements;
        }
        QSqlDatabase::removeDatabase("bench_pg_target");
        return ok;
    }

private:
    QSqlDatabase connection(const QString& name, const QString& database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port.toInt());
        db.setDatabaseName(database);
        // A failure is printed here, and the handle is returned closed, so callers test isOpen().
        if (!db.open(m_settings.user, m_settings.password))
            std::printf("PostgreSQL: %s\n", qPrintable(db.lastError().text()));
        return db;
    }

    bool recreate(const QString& database)
    {
        // Sent as two statements because PostgreSQL does not allow either of them inside a
        // transaction block, and several commands in one string would form one.
        QSqlQuery query(m_admin);
        return query.exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)")
            && query.exec("CREATE DATABASE " + database);
    }

    // The password goes through the child's environment, never its command line.
    bool runPostgreSQLClient(
        const QString& program, const QString& database, const QStringList& arguments) const
    {
        QProcess process;
        // Starts from a copy of the present environment, because setProcessEnvironment() replaces
        // all of it and the client would otherwise lose variables such as its library path.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PGPASSWORD", m_settings.password);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(m_bindir + "/" + program,
            QStringList({ "-h", m_settings.host, "-p", m_settings.port, "-U", m_settings.user, "-d",
                database })
                + arguments);
        // A program that could not be started also ends here, as waitForFinished() then returns
        // false.
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    Settings m_settings;
    const QTemporaryDir& m_dir;
    int m_statements;
    QString m_source;
    QString m_target;
    QString m_bindir;
    QSqlDatabase m_admin;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0 and so leads to the usage message.
    const int statements = args.size() > 1 ? args.at(1).toInt() : 1000000;
    const int repetitions = args.size() > 2 ? args.at(2).toInt() : 3;
    if (statements <= 0 || repetitions <= 0) {
        std::printf("usage: bench_sql_script [statements] [repetitions]\n");
        return 2;
    }

    // Declared before the benches and so destroyed after them, since they keep references to it.
    // Its destructor deletes the script, the database file, the client options and the dumps.
    QTemporaryDir dir;
    const QString script = dir.filePath("bench.sql");
    if (!dir.isValid() || !writeScript(script, statements)) {
        std::printf("cannot write the script\n");
        return 1;
    }
    std::printf("script: %d INSERT statements with comments, %lld bytes; best of %d runs\n",
        statements, static_cast<long long>(QFile(script).size()), repetitions);

    SQLiteBench sqlite(dir, script, statements);
    if (!compare(
            "SQLite", repetitions, [&](Stopwatch& t) { return sqlite.runOurs(t); },
            "sqlite3 (one transaction)", [&](Stopwatch& t) { return sqlite.runShell(t); }))
        return 1;

    const Settings settings = mariaDBSettings();
    // Without these settings the program ends with 1 here, so the PostgreSQL part does not run
    // either.
    if (!settings.complete()) {
        std::printf("MariaDB: not measured, ZI_TEST_MYSQL_* are not set (start "
                    "scripts/mariadb-test-server.sh and source its env file)\n");
        return 1;
    }
    MariaDBBench mariadb(settings, dir, script, statements);
    if (!mariadb.open())
        return 1;
    if (!compare(
            "MariaDB", repetitions, [&](Stopwatch& t) { return mariadb.runOurs(t); },
            "mariadb source (one trans.)",
            [&](Stopwatch& t) { return mariadb.runClientSource(t); }))
        return 1;

    const Settings pgSettings = postgreSQLSettings();
    // The directory of psql and pg_dump is not part of Settings, so it is checked separately.
    if (!pgSettings.complete() || qEnvironmentVariableIsEmpty("ZI_TEST_PSQL_BINDIR")) {
        std::printf("PostgreSQL: not measured, ZI_TEST_PSQL_* are not set (start "
                    "scripts/postgresql-test-server.sh and source its env file)\n");
        return 1;
    }
    PostgreSQLBench postgres(pgSettings, dir, statements);
    if (!postgres.prepare()) {
        std::printf("PostgreSQL: the source database or its dumps could not be made\n");
        return 1;
    }
    std::printf("pg_dump of as many rows: plain %lld bytes, --inserts %lld bytes\n",
        static_cast<long long>(QFile(postgres.dumpPath(false)).size()),
        static_cast<long long>(QFile(postgres.dumpPath(true)).size()));
    // Both results are stored before they are combined, so the --inserts comparison still runs
    // when the plain one fails.
    const bool plain = compare(
        "PG plain", repetitions, [&](Stopwatch& t) { return postgres.runOurs(t, false); },
        "psql -f (COPY)", [&](Stopwatch& t) { return postgres.runPsql(t, false); }, 1.5);
    const bool inserts = compare(
        "PG ins.", repetitions, [&](Stopwatch& t) { return postgres.runOurs(t, true); },
        "psql -f (--inserts)", [&](Stopwatch& t) { return postgres.runPsql(t, true); }, 1.2);
    // The exit code tells whether every run loaded the right number of rows, not whether the goals
    // were met.
    return plain && inserts ? 0 : 1;
}
