/*
 * Opens the example's database and, unless the items table exists, fills it with two tables and a
 * few rows in the SQL dialect of the connected driver. Both ways of opening end in createTables,
 * so a caller gets either a usable connection or false with the reason in error, which must point
 * to a string.
 */
#include "sample_database.h"

#include "sql_database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Lists the statements in the order they have to run: tables, rows, then the PostgreSQL sequences.
// A driver that is neither MySQL/MariaDB nor PostgreSQL gets the SQLite forms.
QStringList creationStatements(QSqlDriver::DbmsType dbms)
{
    const bool mariaDB = dbms == QSqlDriver::MySqlServer;
    const bool postgreSQL = dbms == QSqlDriver::PostgreSQL;
    // SQLite numbers an INTEGER PRIMARY KEY by itself, so it needs no further keyword.
    QString key = QStringLiteral("id INTEGER PRIMARY KEY");
    if (mariaDB)
        key = QStringLiteral("id INTEGER PRIMARY KEY AUTO_INCREMENT");
    else if (postgreSQL)
        key = QStringLiteral("id SERIAL PRIMARY KEY");
    // A colour is an ARGB value and needs all 32 bits unsigned.
    QString colour = QStringLiteral("INTEGER");
    // The first item's 4278190335 is 0xFF0000FF, opaque blue, and exceeds the signed 32-bit limit
    // of 2147483647. PostgreSQL has no unsigned integers, hence the wider BIGINT.
    if (mariaDB)
        colour = QStringLiteral("INT UNSIGNED");
    else if (postgreSQL)
        colour = QStringLiteral("BIGINT");
    // Qt's SQLite driver reads only DOUBLE as a number; PostgreSQL knows only DOUBLE PRECISION.
    const QString amount
        = postgreSQL ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
    // The third item holds the awkward values: a quote (doubled in SQL), a very small amount,
    // empty tags and no owner.
    QStringList statements = {
        QStringLiteral("CREATE TABLE owners (%1, name VARCHAR(64))").arg(key),
        QStringLiteral("CREATE TABLE items (%1, name VARCHAR(64), note TEXT, amount %3, "
                       "flag INTEGER, colour %2, tags VARCHAR(200), owner INTEGER)")
            .arg(key, colour, amount),
        QStringLiteral("INSERT INTO owners (id, name) VALUES (1,'Ann'),(2,'Bob'),(3,'Cid')"),
        QStringLiteral(
            "INSERT INTO items (id, name, note, amount, flag, colour, tags, owner) VALUES "
            "(1,'Bolt','M6, zinc plated',0.25,1,4278190335,'metal;small',1),"
            "(2,'Bracket',NULL,1234567.125,0,4294901760,'steel',2),"
            "(3,'Cable tie','It''s 2.5 mm wide',1e-7,1,2147524608,'',NULL)"),
    };
    // The rows above name their keys, which moves no PostgreSQL sequence.
    if (postgreSQL) {
        // With a highest id of 3 the next insert gets 4. Without this the sequence would start at
        // 1 and collide with the first row.
        for (const char* table : { "owners", "items" })
            statements.append(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), "
                                             "(SELECT MAX(id) FROM %1))")
                                  .arg(QLatin1String(table)));
    }
    return statements;
}

} // namespace

QString SampleDatabase::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("sql_master_detail.sqlite"));
}

bool SampleDatabase::openSQLite(const QString& path, const QString& connectionName, QString* error)
{
    // SQLite makes a missing file but not a missing folder. mkpath also succeeds when the folder
    // is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of ") + path;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    return createTables(db, error);
}

bool SampleDatabase::openConnectionFile(
    const QString& file, const QString& connectionName, QString* error)
{
    if (!SQLDatabase::connectToDatabase(file, connectionName)) {
        *error = QStringLiteral("the connection of %1 cannot be opened").arg(file);
        return false;
    }
    // The connection is already open, so false fetches it without trying to open it again.
    return createTables(QSqlDatabase::database(connectionName, false), error);
}

bool SampleDatabase::createTables(const QSqlDatabase& db, QString* error)
{
    // Existing items are left alone, so edits survive the next start.
    if (SQLDatabase::hasTable(db, itemsTable()))
        return true;
    QSqlQuery query(db);
    for (const QString& statement : creationStatements(db.driver()->dbmsType())) {
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}
