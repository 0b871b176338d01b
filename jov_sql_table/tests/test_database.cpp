/*
 * Gives a test its own database and tears it down again. The constructor only makes up names;
 * open() then either opens an SQLite file in the temporary directory, or logs in to the server
 * over an admin connection, creates a database there and opens the test's connection to it. The
 * destructor closes the connections, drops the server database through the admin connection, and
 * leaves the SQLite file to the temporary directory's own cleanup. Failures in open() are kept in
 * m_error.
 */
#include "test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

int s_serial = 0;

QString errorText(const QSqlError& error) { return error.text(); }

} // namespace

TestDatabase::TestDatabase(const QString& driver)
    : m_driver(driver)
{
    // The process id keeps parallel runs apart and the serial keeps objects in one process apart:
    // the first object in process 4711 uses test_4711_1 and zi_sql_4711_1. The database name holds
    // only lower-case letters, digits and underscores, so the SQL below can use it unquoted.
    const QString suffix
        = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++s_serial);
    m_connectionName = QStringLiteral("test_") + suffix;
    m_secondConnectionName = QStringLiteral("test_second_") + suffix;
    m_adminConnectionName = QStringLiteral("test_admin_") + suffix;
    m_databaseName = QStringLiteral("zi_sql_") + suffix;
}

TestDatabase::~TestDatabase()
{
    // The test's own connections close before the drop, and before m_dir is destroyed after this
    // body and removes the SQLite file.
    QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase::removeDatabase(m_secondConnectionName);
    // Registered by createServerDatabase(), so SQLite skips the drop.
    if (QSqlDatabase::contains(m_adminConnectionName)) {
        {
            // The block ends the handle and its query before removeDatabase(), which expects no
            // copies of the connection in use.
            QSqlDatabase admin = QSqlDatabase::database(m_adminConnectionName);
            // PostgreSQL refuses to drop a database that a leaked connection still uses.
            const QString force = isPostgreSQL() ? QStringLiteral(" WITH (FORCE)") : QString();
            QSqlQuery(admin).exec(
                QStringLiteral("DROP DATABASE IF EXISTS ") + m_databaseName + force);
        }
        QSqlDatabase::removeDatabase(m_adminConnectionName);
    }
}

QString TestDatabase::mariaDBSetting(const char* name)
{
    return qEnvironmentVariable((QByteArray("ZI_TEST_MYSQL_") + name).constData());
}

QString TestDatabase::postgreSQLSetting(const char* name)
{
    return qEnvironmentVariable((QByteArray("ZI_TEST_PSQL_") + name).constData());
}

QString TestDatabase::postgreSQLProgram(const QString& name)
{
    const QString dir = postgreSQLSetting("BINDIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

QString TestDatabase::setting(const char* name) const
{
    // A driver other than PostgreSQL reads the MariaDB variables: PORT means ZI_TEST_PSQL_PORT or
    // ZI_TEST_MYSQL_PORT. Callers must rule out SQLite first, as open() and connectionSettings()
    // do.
    return isPostgreSQL() ? postgreSQLSetting(name) : mariaDBSetting(name);
}

QString TestDatabase::serverLabel() const
{
    return isPostgreSQL() ? QStringLiteral("PostgreSQL") : QStringLiteral("MariaDB");
}

bool TestDatabase::open()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    return isSQLite() ? openSQLite() : openServer();
}

bool TestDatabase::openSQLite()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_connectionName);
    db.setDatabaseName(m_dir.filePath(QStringLiteral("test.sqlite")));
    if (!db.open()) {
        m_error = QStringLiteral("SQLite: ") + errorText(db.lastError());
        return false;
    }
    return true;
}

bool TestDatabase::openServer()
{
    // The password is not checked here, as a server may accept an empty one.
    if (setting("HOST").isEmpty() || setting("PORT").isEmpty() || setting("USER").isEmpty()
        || setting("DATABASE").isEmpty()) {
        m_error = isPostgreSQL()
            ? QStringLiteral(
                "The PostgreSQL test server settings ZI_TEST_PSQL_HOST, _PORT, _DATABASE, _USER, "
                "_PASSWORD and _BINDIR are not set: run scripts/test.sh, or start a server with "
                "scripts/postgresql-test-server.sh start DIR and source DIR/env")
            : QStringLiteral(
                "The MariaDB test server settings ZI_TEST_MYSQL_HOST, _PORT, _DATABASE, _USER and "
                "_PASSWORD are not set: run scripts/test.sh, or start a server with "
                "scripts/mariadb-test-server.sh start DIR and source DIR/env");
        return false;
    }
    if (!createServerDatabase())
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_connectionName);
    const QMap<QString, QString> settings = connectionSettings();
    db.setHostName(settings.value(QStringLiteral("host")));
    db.setPort(settings.value(QStringLiteral("port")).toInt());
    db.setDatabaseName(m_databaseName);
    // Stored in the connection (not given to open()), so that cloned connections can log in.
    db.setUserName(settings.value(QStringLiteral("login")));
    db.setPassword(settings.value(QStringLiteral("password")));
    if (!db.open()) {
        m_error = serverLabel() + QStringLiteral(": ") + errorText(db.lastError());
        return false;
    }
    return true;
}

bool TestDatabase::createServerDatabase()
{
    QSqlDatabase admin = QSqlDatabase::addDatabase(m_driver, m_adminConnectionName);
    admin.setHostName(setting("HOST"));
    admin.setPort(setting("PORT").toInt());
    // The new database does not exist yet, so the admin connection logs in to the configured one;
    // it stays registered for the drop in the destructor.
    admin.setDatabaseName(setting("DATABASE"));
    if (!admin.open(setting("USER"), setting("PASSWORD"))) {
        m_error = serverLabel() + QStringLiteral(" test server: ") + errorText(admin.lastError());
        return false;
    }
    QSqlQuery query(admin);
    // PostgreSQL lets a new database differ in encoding from its template only when that template
    // is template0.
    const QString create = isPostgreSQL()
        ? QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
        : QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4");
    if (!query.exec(create.arg(m_databaseName))) {
        m_error
            = serverLabel() + QStringLiteral(" CREATE DATABASE: ") + errorText(query.lastError());
        return false;
    }
    return true;
}

// With false, a closed connection is returned as it is and not opened on the way.
QSqlDatabase TestDatabase::db() const { return QSqlDatabase::database(m_connectionName, false); }

QMap<QString, QString> TestDatabase::connectionSettings() const
{
    QMap<QString, QString> settings;
    settings.insert(QStringLiteral("driver"), m_driver);
    if (isSQLite()) {
        settings.insert(QStringLiteral("database"), m_dir.filePath(QStringLiteral("test.sqlite")));
        return settings;
    }
    settings.insert(QStringLiteral("host"), setting("HOST"));
    settings.insert(QStringLiteral("port"), setting("PORT"));
    settings.insert(QStringLiteral("database"), m_databaseName);
    settings.insert(QStringLiteral("login"), setting("USER"));
    settings.insert(QStringLiteral("password"), setting("PASSWORD"));
    return settings;
}

QString TestDatabase::writeConnectionFile(
    const QString& fileName, const QMap<QString, QString>& settings) const
{
    QByteArray text = "# written by a test\n";
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        // Quoted, so that any character of a generated password stays part of the value.
        QString value = it.value();
        // Backslashes come first, or those added for the quotes would be doubled too: the value
        // a"b\c is written as "a\"b\\c".
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('"'), QLatin1String("\\\""));
        text += it.key().toUtf8() + " = \"" + value.toUtf8() + "\"\n";
    }
    const QString path = m_dir.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // Set before the write, so that the permissions are already narrowed when the password goes
    // in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text) != text.size())
        return QString();
    return path;
}

bool TestDatabase::writeFile(const QString& name, const QByteArray& contents) const
{
    const QString path = m_dir.filePath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(contents) == contents.size();
}

QSqlDatabase TestDatabase::openSecondConnection()
{
    // The clone takes the stored user name and password along, so open() needs no arguments. A
    // failure shows in isOpen() of the returned connection.
    QSqlDatabase second = QSqlDatabase::cloneDatabase(m_connectionName, m_secondConnectionName);
    second.open();
    return second;
}

QStringList TestDatabase::column(const QSqlDatabase& db, const QString& select)
{
    QSqlQuery query(db);
    QStringList values;
    // The error comes back as the sole value, so a comparison with the expected values fails with
    // the reason in it.
    if (!query.exec(select))
        return { QStringLiteral("query failed: ") + query.lastError().text() };
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}
