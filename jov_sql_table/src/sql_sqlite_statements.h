#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

class QSqlError;
struct sqlite3;

// Runs the statements of a script on the sqlite3 connection behind a QSQLITE connection, the
// way the sqlite3 client runs them: the text goes to SQLite as UTF-8 and the rows of a result
// are stepped over, without a result set and a record of the driver's for every statement. It
// runs only where this library was built against the SQLite library that Qt's driver links
// (ZI_HAVE_SQLITE3); elsewhere it is never valid and the script runner keeps the driver's way.
class SQLiteStatements {
public:
    explicit SQLiteStatements(const QSqlDatabase& db);
    SQLiteStatements(const SQLiteStatements&) = delete;
    SQLiteStatements& operator=(const SQLiteStatements&) = delete;

    // False for a connection of another driver, one that is not open, or where the library was
    // built without SQLite.
    bool isValid() const { return m_connection != nullptr; }
    // Runs the statement (and any that follow it in the text). On a failure *error receives
    // SQLite's text in the form the driver gives it, and the statements after it are not run.
    bool exec(const QString& text, QSqlError* error);

private:
    sqlite3* m_connection = nullptr;
    // Kept from one statement to the next: a script of a million statements converts each into
    // the same buffer.
    QByteArray m_utf8;
};
