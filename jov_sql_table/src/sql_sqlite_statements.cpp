#include "sql_sqlite_statements.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>
#include <QVariant>

#ifdef ZI_HAVE_SQLITE3
#include <sqlite3.h>

#include <limits>
#endif

namespace {

#ifdef ZI_HAVE_SQLITE3
const qsizetype largeBuffer = 1 << 20;

// The sqlite3 connection behind an open QSQLITE connection, or nullptr.
sqlite3* sqliteConnection(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The error as Qt's driver reports a failed statement, so that a script's debug lines read the
// same on either way.
QSqlError statementError(sqlite3* connection, int code)
{
    return QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to execute statement"),
        QString::fromUtf8(sqlite3_errmsg(connection)), QSqlError::StatementError,
        QString::number(code));
}
#endif

} // namespace

SQLiteStatements::SQLiteStatements(const QSqlDatabase& db)
{
#ifdef ZI_HAVE_SQLITE3
    m_connection = sqliteConnection(db);
#else
    Q_UNUSED(db)
#endif
}

bool SQLiteStatements::exec(const QString& text, QSqlError* error)
{
#ifdef ZI_HAVE_SQLITE3
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype needed = encoder.requiredSpace(text.size());
    // One long statement does not keep its buffer for the many short ones after it.
    if (m_utf8.capacity() > largeBuffer && needed <= largeBuffer)
        m_utf8 = QByteArray();
    m_utf8.resize(needed);
    char* const end = encoder.appendToBuffer(m_utf8.data(), text);
    const char* next = m_utf8.constData();
    // SQLite takes the length of a text as an int.
    if (end - next > std::numeric_limits<int>::max()) {
        *error = QSqlError(QStringLiteral("Unable to execute statement"),
            QStringLiteral("the statement is longer than SQLite takes"), QSqlError::StatementError);
        return false;
    }
    // What follows the statement (a comment, or a further statement, as sqlite3_exec runs them)
    // is prepared in its turn; a text of comments alone prepares to no statement.
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int code = sqlite3_prepare_v2(m_connection, next, int(end - next), &statement, &tail);
        if (code != SQLITE_OK) {
            *error = statementError(m_connection, code);
            return false;
        }
        if (!statement)
            return true;
        do
            code = sqlite3_step(statement);
        while (code == SQLITE_ROW);
        if (code != SQLITE_DONE) {
            *error = statementError(m_connection, code);
            sqlite3_finalize(statement);
            return false;
        }
        sqlite3_finalize(statement);
        next = tail;
    }
    return true;
#else
    Q_UNUSED(text)
    Q_UNUSED(error)
    return false;
#endif
}
