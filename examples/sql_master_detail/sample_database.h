#pragma once

#include <QSqlDatabase>
#include <QString>

// The example's data: an SQLite file of items and their owners, made with a few rows the first
// time the program runs. The same tables can be made on any connection (the tests use MariaDB
// too).
class SampleDatabase {
public:
    static QString itemsTable() { return QStringLiteral("items"); }
    static QString ownersTable() { return QStringLiteral("owners"); }
    static QString keyColumn() { return QStringLiteral("id"); }

    // The SQLite file in the user's application data directory.
    static QString defaultPath();
    // Registers connectionName for the SQLite file at path and opens it, making its folder and,
    // when they are missing, the tables.
    static bool openSQLite(const QString& path, const QString& connectionName, QString* error);
    // Registers and opens connectionName from a connection file (any driver it names, see
    // SQLDatabase::connectToDatabase) and makes the tables when they are missing.
    static bool openConnectionFile(
        const QString& file, const QString& connectionName, QString* error);
    // Makes the tables and their sample rows unless the items table exists.
    static bool createTables(const QSqlDatabase& db, QString* error);
};
