#pragma once

#include "jov_sql_table_global.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQuery;
class SQLScriptSource;
class SQLiteStatements;

// Runs SQL script text and script files for SQLTableWidget's script services.
//
// A script is a sequence of statements ended by ';', with "--" line comments and "/* */" block
// comments. Quoted text ('...' with '' inside, "..." and `...`) is never taken apart: a ';',
// "--" or "/*" in it is text. A statement whose first word is "exec" or "execute" (any letter
// case) names another script file, found relative to the directory of the script that names it.
// In the MySQL dialect a backslash escapes the next character in '...' and "...", and the
// executable comments "/*! ... */" and "/*M! ... */" stay in their statement for the server to
// run, as the mariadb client sends them; "#" starts a line comment; and a DELIMITER line, as
// the mariadb client reads it, is a client command that sets the text ending the statements
// that follow (dumps of triggers and routines use it), and is never sent. In the SQLite dialect
// a ';' ends a statement only where the sqlite3 client deems it complete, so that a trigger's
// BEGIN ... END body (with CASE ... END inside) is one statement. In the PostgreSQL dialect
// dollar-quoted bodies ($$ ... $$, $fn$ ... $fn$) are one literal, E'...' takes backslash
// escapes, block comments nest, psql's backslash meta-commands (pg_dump writes \restrict,
// \unrestrict, \connect) are passed over with a debug line, and the rows of a
// "COPY ... FROM stdin;" block, up to its "\." line, are loaded through the driver's own COPY or
// as INSERT statements, never sent as a COPY that would leave the server waiting. A script
// that ends inside quoted text or a block comment fails.
//
// Script files are read a piece at a time and each statement runs as soon as it is complete, so
// memory is bounded by the longest statement, not by the file. Only regular files are read:
// devices, FIFOs and directories are refused.
//
// The outermost script runs inside one transaction; scripts it runs through exec join that
// transaction instead of committing on their own, and the scripts' own BEGIN, COMMIT and END
// statements are passed over while it is open.
class JOV_SQL_TABLE_TEST_EXPORT SQLScript {
public:
    // How deep exec may nest script files.
    static constexpr int maxFileDepth = 32;
    // The rows of a PostgreSQL COPY block go to the server through libpq's COPY protocol where
    // the library was built with libpq; true loads them as INSERT statements everywhere (the
    // way taken without libpq), for tests of both ways.
    static bool copyRowsAsInserts;

    // How quoted text and comments are read: Standard knows doubled quotes only, so that 'C:\'
    // is a path; SQLite adds the client's rule of complete statements; MySQL also reads
    // backslash escapes and executable comments; PostgreSQL reads its own quoting and psql's
    // meta-commands.
    enum class Dialect { Standard, MySQL, SQLite, PostgreSQL };
    static Dialect dialectOf(const QSqlDatabase& db);

    // The script with its comments removed; every line ends with "\n".
    static QString removeComments(const QString& script, Dialect dialect = Dialect::Standard);
    // The statements of a script without their comments, each trimmed and ending with one ';'
    // (also those a DELIMITER terminator ended); empty statements are left out. *trailing receives
    // the trimmed text after the last ';'. When the script ends inside quoted text or a block
    // comment, *unterminatedLine receives the line where it began (counted from 1), else 0.
    static QStringList statements(const QString& script, QString* trailing = nullptr,
        Dialect dialect = Dialect::Standard, int* unterminatedLine = nullptr);
    // Replaces "auto_increment" outside quoted text by SQLite's "autoincrement".
    static QString fixAutoIncrement(const QString& statement, Dialect dialect = Dialect::Standard);
    // BEGIN, START TRANSACTION, COMMIT or END, as scripts and dumps open and close their own
    // transaction.
    static bool isTransactionControl(const QString& statement);
    // True when the statement is an exec command; *fileName receives the file it names.
    static bool isExecStatement(const QString& statement, QString* fileName);

    static bool run(
        const QString& script, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement);
    static bool runFile(
        const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement);

private:
    enum class Outcome { Completed, StatementFailed, NotRun };

    static Outcome runStatements(
        SQLScriptSource& source, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement);
    static Outcome runStatement(const QString& text, int number, QSqlQuery& query,
        SQLiteStatements& sqlite, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement);
    // True when a failure must undo only its own statement (see execStatement).
    static bool failuresNeedSavepoints(Dialect dialect, bool ignoreErrors);
    static Outcome runFileStatements(
        const QString& file, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement);

    static int s_scriptDepth;
    static bool s_ownTransaction;
    static QStringList s_runningFiles;
};
