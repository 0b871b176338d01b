#pragma once

#include "jov_sql_table_global.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QFile;
class QSqlQuery;

// Runs SQL script text and script files for SQLTableWidget's script services.
//
// A script is a sequence of statements ended by ';', with "--" line comments and "/* */" block
// comments. Quoted text ('...' with '' inside, "..." and `...`) is never taken apart: a ';',
// "--" or "/*" in it is text. A statement whose first word is "exec" or "execute" (any letter
// case) names another script file, found relative to the directory of the script that names it.
//
// The outermost script runs inside one transaction; scripts it runs through exec join that
// transaction instead of committing on their own.
class JOV_SQL_TABLE_EXPORT SQLScript {
public:
    // How deep exec may nest script files.
    static constexpr int maxFileDepth = 32;

    // The script with its comments removed; every line ends with "\n".
    static QString removeComments(const QString& script);
    // The statements of a script without their comments, each trimmed and ending with its ';';
    // empty statements are left out. *trailing receives the trimmed text after the last ';'.
    static QStringList statements(const QString& script, QString* trailing = nullptr);
    // Replaces "auto_increment" outside quoted text by SQLite's "autoincrement".
    static QString fixAutoIncrement(const QString& statement);
    // True when the statement is an exec command; *fileName receives the file it names.
    static bool isExecStatement(const QString& statement, QString* fileName);

    static bool run(
        const QString& script, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement);
    static bool runFile(
        const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement);

private:
    enum class Outcome { Completed, StatementFailed, NotRun };

    static Outcome runStatements(
        const QString& script, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement);
    static Outcome runStatement(const QString& text, int number, QSqlQuery& query, QSqlDatabase& db,
        bool ignoreErrors, bool fixAutoIncrement);
    static Outcome runFileStatements(
        const QString& file, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement);
    static Outcome runFileContents(QFile& file, const QString& canonicalPath, QSqlDatabase& db,
        bool ignoreErrors, bool fixAutoIncrement);

    static int s_scriptDepth;
    static QStringList s_runningFiles;
};
