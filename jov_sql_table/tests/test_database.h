#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh, empty database for one test case: an SQLite file in a temporary directory, or a
// database of its own on the private MariaDB test server (ZI_TEST_MYSQL_* settings) or the
// private PostgreSQL test server (ZI_TEST_PSQL_* settings), dropped again at the end. Tests must
// fail, not skip, when the server settings are missing.
class TestDatabase {
public:
    static QStringList drivers()
    {
        return { QStringLiteral("QSQLITE"), QStringLiteral("QMYSQL"), QStringLiteral("QPSQL") };
    }

    explicit TestDatabase(const QString& driver);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // False, with error() telling why, when the database could not be made or opened.
    bool open();
    QString error() const { return m_error; }

    QSqlDatabase db() const;
    QString connectionName() const { return m_connectionName; }
    QString driver() const { return m_driver; }
    bool isMariaDB() const { return m_driver == QLatin1String("QMYSQL"); }
    bool isPostgreSQL() const { return m_driver == QLatin1String("QPSQL"); }
    bool isSQLite() const { return m_driver == QLatin1String("QSQLITE"); }
    // The name of this test's own database on a server (empty for SQLite).
    QString databaseName() const { return isSQLite() ? QString() : m_databaseName; }

    // The connection settings as the keys of a connection file (password included).
    QMap<QString, QString> connectionSettings() const;
    // Writes a connection file readable only by its owner; settings with an empty value are
    // left out. Returns its path, or an empty text when it could not be written.
    QString writeConnectionFile(
        const QString& fileName, const QMap<QString, QString>& settings) const;

    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes a file below the temporary directory, making its directories.
    bool writeFile(const QString& name, const QByteArray& contents) const;

    // Opens another connection to the same database, e.g. to see only committed data.
    QSqlDatabase openSecondConnection();
    // The values of the first column of a query, as text.
    static QStringList column(const QSqlDatabase& db, const QString& select);
    // A fixed MariaDB setting, or an empty text.
    static QString mariaDBSetting(const char* name);
    // A fixed PostgreSQL setting (ZI_TEST_PSQL_<name>), or an empty text.
    static QString postgreSQLSetting(const char* name);
    // The PostgreSQL client program (psql, pg_dump) of the test server's installation.
    static QString postgreSQLProgram(const QString& name);

private:
    bool openSQLite();
    bool openServer();
    bool createServerDatabase();
    QString setting(const char* name) const;
    QString serverLabel() const;

    QString m_driver;
    QString m_connectionName;
    QString m_secondConnectionName;
    QString m_adminConnectionName;
    QString m_databaseName;
    QString m_error;
    QTemporaryDir m_dir;
};
