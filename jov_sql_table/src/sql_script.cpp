#include "sql_script.h"

#include "sql_database.h"
#include "sql_logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

int SQLScript::s_scriptDepth = 0;
bool SQLScript::s_ownTransaction = false;
QStringList SQLScript::s_runningFiles;

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// The position just after the quoted text that starts at start, or -1 when the text ends inside
// it. A doubled quote character stands for itself; in MySQL's string literals ('...' and "...")
// a backslash also takes the next character as text.
qsizetype quotedTextEnd(QStringView text, qsizetype start, SQLScript::Dialect dialect)
{
    const QChar quote = text.at(start);
    const bool backslashEscapes = dialect == SQLScript::Dialect::MySQL && quote != QLatin1Char('`');
    qsizetype i = start + 1;
    while (i < text.size()) {
        // Long literals are searched, not walked: dumps are made of them.
        const qsizetype close = text.indexOf(quote, i);
        if (close < 0)
            return -1;
        if (backslashEscapes) {
            const qsizetype escape = text.mid(i, close - i).indexOf(QLatin1Char('\\'));
            if (escape >= 0) {
                i += escape + 2;
                continue;
            }
        }
        if (close + 1 < text.size() && text.at(close + 1) == quote) {
            i = close + 2;
            continue;
        }
        return close + 1;
    }
    return -1;
}

bool startsAt(QStringView text, qsizetype pos, QLatin1String what)
{
    return text.mid(pos).startsWith(what);
}

// MySQL runs the text of "/*! ... */" and "/*M! ... */" (with an optional version number after
// the mark) as part of the statement; other databases read them as comments.
bool isExecutableComment(QStringView text, qsizetype pos, SQLScript::Dialect dialect)
{
    return dialect == SQLScript::Dialect::MySQL
        && (startsAt(text, pos, QLatin1String("/*!"))
            || startsAt(text, pos, QLatin1String("/*M!")));
}

// Where the executable comment that starts at start closes, or -1. Its text is SQL: a "*/" in
// quoted text (a trigger body's literal, say) does not close it.
qsizetype executableCommentEnd(QStringView text, qsizetype start, SQLScript::Dialect dialect)
{
    qsizetype i = start + 2;
    while (i + 1 < text.size()) {
        if (isQuote(text.at(i))) {
            i = quotedTextEnd(text, i, dialect);
            if (i < 0)
                return -1;
            continue;
        }
        if (text.at(i) == QLatin1Char('*') && text.at(i + 1) == QLatin1Char('/'))
            return i;
        ++i;
    }
    return -1;
}

// Calls visit(i) for each position i outside quoted text; visit returns where to go on. onQuoted
// is told of each quoted text passed over. Returns the position of an unterminated quote, or -1.
template <typename Visit, typename OnQuoted>
qsizetype scanUnquoted(QStringView text, SQLScript::Dialect dialect, Visit visit, OnQuoted onQuoted)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isQuote(text.at(i))) {
            i = visit(i);
            continue;
        }
        const qsizetype end = quotedTextEnd(text, i, dialect);
        if (end < 0)
            return i;
        onQuoted();
        i = end;
    }
    return -1;
}

template <typename Visit>
qsizetype scanUnquoted(QStringView text, SQLScript::Dialect dialect, Visit visit)
{
    return scanUnquoted(text, dialect, visit, [] {});
}

enum class ScanEnd { Finished, Stopped, Unterminated };

int lineOf(QStringView text, qsizetype pos)
{
    return int(text.left(pos).count(QLatin1Char('\n'))) + 1;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

qsizetype lineEndAt(QStringView text, qsizetype pos)
{
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), pos);
    return lineEnd < 0 ? text.size() : lineEnd;
}

// "--" starts a line comment; for the mariadb client "#" does too.
bool isLineCommentAt(QStringView text, qsizetype pos, SQLScript::Dialect dialect)
{
    const QChar c = text.at(pos);
    return (c == QLatin1Char('-') && startsAt(text, pos, QLatin1String("--")))
        || (c == QLatin1Char('#') && dialect == SQLScript::Dialect::MySQL);
}

// The mariadb client's DELIMITER command: the word, blanks, then the new terminator, quoted or
// up to the next blank; the rest of the line is passed over. The client refuses an empty
// terminator and one with a backslash; such a line is left to the server to refuse.
struct DelimiterCommand {
    QString delimiter;
    qsizetype commandEnd = -1; // -1: no command here
};

DelimiterCommand delimiterCommandAt(QStringView text, qsizetype pos)
{
    static const QLatin1String word("delimiter");
    const qsizetype argumentStart = pos + word.size();
    if (argumentStart >= text.size() || !isBlank(text.at(argumentStart))
        || text.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return {};
    const qsizetype lineEnd = lineEndAt(text, pos);
    qsizetype start = argumentStart;
    while (start < lineEnd && isBlank(text.at(start)))
        ++start;
    qsizetype end = start;
    QStringView delimiter;
    if (start < lineEnd && isQuote(text.at(start))) {
        end = text.mid(start + 1, lineEnd - start - 1).indexOf(text.at(start));
        if (end < 0)
            return {};
        delimiter = text.mid(start + 1, end);
        end += start + 2;
    } else {
        while (end < lineEnd && !text.at(end).isSpace())
            ++end;
        delimiter = text.mid(start, end - start);
    }
    if (delimiter.isEmpty() || delimiter.contains(QLatin1Char('\\')))
        return {};
    return { delimiter.toString(), end };
}

// Hands the comment-free text of a script to onText piece by piece and calls onStatementEnd
// after each piece that ends a statement; onStatementEnd returns false to stop the scan. A
// statement ends with ';', outside quoted text, or with the terminator a MySQL script's
// DELIMITER command chose (a client command: handed to onDelimiterCommand, never to onText). A
// ';' ends the piece it closes; another terminator is handed to onStatementEnd instead. Text that
// ends inside quoted text or a block comment ends the scan as Unterminated; *unterminatedLine then
// receives the line where the quote or comment began.
template <typename OnText, typename OnStatementEnd, typename OnDelimiterCommand>
ScanEnd scanScript(QStringView text, SQLScript::Dialect dialect, OnText onText,
    OnStatementEnd onStatementEnd, OnDelimiterCommand onDelimiterCommand,
    int* unterminatedLine = nullptr)
{
    const bool mysql = dialect == SQLScript::Dialect::MySQL;
    static const QString semicolon = QStringLiteral(";");
    QString delimiter = semicolon;
    ScanEnd end = ScanEnd::Finished;
    qsizetype runStart = 0;
    qsizetype openedAt = -1;
    qsizetype statementStart = 0;
    // Nothing but blanks and comments since the last statement ended.
    bool statementEmpty = true;
    // The client reads DELIMITER at the start of a line, or after the statement that ends on it.
    const auto mayBeDelimiterCommand = [&](qsizetype i) {
        if (!mysql || !statementEmpty
            || (text.at(i) != QLatin1Char('d') && text.at(i) != QLatin1Char('D')))
            return false;
        qsizetype before = i;
        while (before > statementStart && isBlank(text.at(before - 1)))
            --before;
        return before == statementStart || text.at(before - 1) == QLatin1Char('\n');
    };
    const qsizetype openQuote = scanUnquoted(
        text, dialect,
        [&](qsizetype i) -> qsizetype {
            const QChar c = text.at(i);
            if (c == delimiter.at(0) && text.mid(i).startsWith(delimiter)) {
                const bool keepTerminator = delimiter == semicolon;
                onText(text.mid(runStart, i + (keepTerminator ? 1 : 0) - runStart));
                runStart = i + delimiter.size();
                statementStart = runStart;
                statementEmpty = true;
                if (onStatementEnd(keepTerminator ? QStringView() : QStringView(delimiter)))
                    return runStart;
                end = ScanEnd::Stopped;
                return text.size();
            }
            if (mayBeDelimiterCommand(i)) {
                const DelimiterCommand command = delimiterCommandAt(text, i);
                if (command.commandEnd >= 0) {
                    onText(text.mid(runStart, i - runStart));
                    onDelimiterCommand(text.mid(i, command.commandEnd - i));
                    delimiter = command.delimiter;
                    // The line end stays: it ends the line the command was on.
                    runStart = lineEndAt(text, command.commandEnd);
                    return runStart;
                }
            }
            const bool lineComment = isLineCommentAt(text, i, dialect);
            const bool blockComment
                = c == QLatin1Char('/') && startsAt(text, i, QLatin1String("/*"));
            if (!lineComment && !blockComment) {
                if (!c.isSpace())
                    statementEmpty = false;
                return i + 1;
            }
            if (lineComment) {
                onText(text.mid(runStart, i - runStart));
                // The line end stays: it ends the line the comment was on.
                runStart = lineEndAt(text, i);
                return runStart;
            }
            const bool executable = isExecutableComment(text, i, dialect);
            const qsizetype commentEnd = executable ? executableCommentEnd(text, i, dialect)
                                                    : text.indexOf(QLatin1String("*/"), i + 2);
            if (commentEnd < 0) {
                onText(text.mid(runStart, i - runStart));
                runStart = text.size();
                openedAt = i;
                end = ScanEnd::Unterminated;
                return text.size();
            }
            // An executable comment stays in the statement whole, with any ';' inside it.
            if (executable) {
                statementEmpty = false;
                return commentEnd + 2;
            }
            onText(text.mid(runStart, i - runStart));
            runStart = commentEnd + 2;
            return runStart;
        },
        [&] { statementEmpty = false; });
    if (openQuote >= 0 && end != ScanEnd::Stopped) {
        openedAt = openQuote;
        end = ScanEnd::Unterminated;
    }
    // The text of an unclosed quote is text, that of an unclosed comment is comment.
    if (end == ScanEnd::Finished || (end == ScanEnd::Unterminated && openedAt == openQuote))
        onText(text.mid(runStart));
    if (end == ScanEnd::Unterminated) {
        const int line = lineOf(text, openedAt);
        if (unterminatedLine)
            *unterminatedLine = line;
        qCDebug(lcSqlTable).noquote()
            << QStringLiteral("[executeScript] The script ends inside %1 that "
                              "begins on line %2: nothing after it is run")
                   .arg(text.at(openedAt) == QLatin1Char('/') ? QStringLiteral("a \"/*\" comment")
                                                              : QStringLiteral("quoted text"))
                   .arg(line);
    }
    return end;
}

// A MySQL CALL answers with a result for each SELECT its procedure runs: until all are read
// the connection takes no other command (not even the commit), and a statement of the procedure
// that fails after a SELECT is only told in its result. False on such a failure.
bool passOverResults(QSqlQuery& query)
{
    while (query.nextResult()) { }
    return !query.lastError().isValid();
}

// Collects the text of one statement while a script is scanned.
class StatementText {
public:
    void append(QStringView piece) { m_text.append(piece); }
    // The trimmed statement, ending with one ';' also where a DELIMITER terminator ended it;
    // empty for a lone ';'. Starts the next statement.
    QString take()
    {
        const QStringView statement = QStringView(m_text).trimmed();
        QString result;
        if (statement.size() > 1 || (statement.size() == 1 && statement != QLatin1String(";"))) {
            result = statement.toString();
            if (!result.endsWith(QLatin1Char(';')))
                result.append(QLatin1Char(';'));
        }
        m_text.truncate(0); // keeps the buffer for the next statement
        return result;
    }
    QString rest() const { return m_text.trimmed(); }

private:
    QString m_text;
};

// Copies the script only when it has Windows line ends.
QString withUnixLineEnds(const QString& script)
{
    QString text = script;
    if (text.contains(QLatin1Char('\r')))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString decodeScript(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// RAII for the process-wide nesting state, so that every way out of a run restores it.
class DepthGuard {
public:
    explicit DepthGuard(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

SQLScript::Dialect SQLScript::dialectOf(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    return driver && driver->dbmsType() == QSqlDriver::MySqlServer ? Dialect::MySQL
                                                                   : Dialect::Standard;
}

QString SQLScript::removeComments(const QString& script, Dialect dialect)
{
    const QString text = withUnixLineEnds(script);
    QString result;
    result.reserve(text.size());
    const ScanEnd end = scanScript(
        text, dialect, [&](QStringView piece) { result.append(piece); },
        [&](QStringView terminator) {
            result.append(terminator);
            return true;
        },
        [&](QStringView command) { result.append(command); });
    // Every line ends with a line end, the last one too.
    if (end == ScanEnd::Finished && !text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        result.append(QLatin1Char('\n'));
    return result;
}

QStringList SQLScript::statements(
    const QString& script, QString* trailing, Dialect dialect, int* unterminatedLine)
{
    QStringList statements;
    StatementText current;
    if (unterminatedLine)
        *unterminatedLine = 0;
    scanScript(
        withUnixLineEnds(script), dialect, [&](QStringView piece) { current.append(piece); },
        [&](QStringView) {
            const QString statement = current.take();
            if (!statement.isEmpty())
                statements.append(statement);
            return true;
        },
        [](QStringView) {}, unterminatedLine);
    if (trailing)
        *trailing = current.rest();
    return statements;
}

QString SQLScript::fixAutoIncrement(const QString& statement, Dialect dialect)
{
    static const QLatin1String from("auto_increment");
    static const QLatin1String to("autoincrement");
    if (!statement.contains(from))
        return statement;
    const QStringView view(statement);
    QString result;
    result.reserve(statement.size());
    qsizetype runStart = 0;
    scanUnquoted(view, dialect, [&](qsizetype i) -> qsizetype {
        if (view.at(i) != QLatin1Char('a') || !startsAt(view, i, from))
            return i + 1;
        result.append(view.mid(runStart, i - runStart));
        result.append(to);
        runStart = i + from.size();
        return runStart;
    });
    result.append(view.mid(runStart));
    return result;
}

bool SQLScript::isTransactionControl(const QString& statement)
{
    // BEGIN [DEFERRED | IMMEDIATE | EXCLUSIVE] [TRANSACTION | WORK], START TRANSACTION,
    // COMMIT [TRANSACTION | WORK], END [TRANSACTION]; ROLLBACK is left to run.
    static const QRegularExpression control(
        QStringLiteral("^\\s*(BEGIN(\\s+(DEFERRED|IMMEDIATE|EXCLUSIVE))?(\\s+(TRANSACTION|WORK))?"
                       "|START\\s+TRANSACTION|COMMIT(\\s+(TRANSACTION|WORK))?"
                       "|END(\\s+TRANSACTION)?)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Cheap first test: this runs for every statement of a script.
    if (statement.size() > 64)
        return false;
    return control.match(statement).hasMatch();
}

bool SQLScript::isExecStatement(const QString& statement, QString* fileName)
{
    qsizetype wordEnd = 0;
    while (wordEnd < statement.size() && !statement.at(wordEnd).isSpace())
        ++wordEnd;
    // Compared in place: this runs for every statement of a script.
    const QStringView word = QStringView(statement).left(wordEnd);
    if (word.compare(QLatin1String("exec"), Qt::CaseInsensitive) != 0
        && word.compare(QLatin1String("execute"), Qt::CaseInsensitive) != 0)
        return false;
    QString name = statement.mid(wordEnd).trimmed();
    if (name.endsWith(QLatin1Char(';'))) {
        name.chop(1);
        name = name.trimmed();
    }
    if (name.endsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('"')))
        name.chop(1);
    if (name.startsWith(QLatin1Char('\'')) || name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    *fileName = name;
    return true;
}

bool SQLScript::run(
    const QString& script, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return runStatements(script, db, ignoreErrors, fixAutoIncrement) == Outcome::Completed;
}

bool SQLScript::runFile(
    const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return runFileStatements(file, db, ignoreErrors, fixAutoIncrement) == Outcome::Completed;
}

SQLScript::Outcome SQLScript::runStatements(
    const QString& script, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const bool outermost = s_scriptDepth == 0;
    const DepthGuard depth(s_scriptDepth);
    // Only the outermost script owns the transaction: a nested commit would commit the work of
    // the scripts around it as well.
    const bool began = outermost && db.transaction();
    if (outermost)
        s_ownTransaction = began;
    const Dialect dialect = dialectOf(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    Outcome outcome = Outcome::Completed;
    int number = 0;
    StatementText current;
    // Statements run as the scan finds them: a large script is never held a second time as a
    // list of statements.
    const ScanEnd end = scanScript(
        withUnixLineEnds(script), dialect, [&](QStringView piece) { current.append(piece); },
        [&](QStringView) {
            const QString statement = current.take();
            if (statement.isEmpty())
                return true;
            outcome = runStatement(statement, ++number, query, db, ignoreErrors, fixAutoIncrement);
            return outcome == Outcome::Completed;
        },
        [](QStringView) {});
    query.finish();
    if (outcome != Outcome::Completed)
        return outcome;
    // A script cut short (a lost quote or "*/") must not pass for one that ran whole.
    if (end == ScanEnd::Unterminated)
        return Outcome::StatementFailed;
    const QString trailing = current.rest();
    if (!trailing.isEmpty())
        qCDebug(lcSqlTable)
            << "[executeScript]" << trailing.size()
            << "characters after the last \";\" are not a statement and were not run";
    if (began && !db.commit()) {
        qCDebug(lcSqlTable) << "[executeScript] Commit failed:" << db.lastError();
        return Outcome::StatementFailed;
    }
    return Outcome::Completed;
}

SQLScript::Outcome SQLScript::runStatement(const QString& text, int number, QSqlQuery& query,
    QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const QString statement
        = fixAutoIncrement ? SQLScript::fixAutoIncrement(text, dialectOf(db)) : text;
    // The script's own transaction (every sqlite3 .dump has one) is the one already open: a
    // second BEGIN fails, and a COMMIT would end ours half-way.
    if (s_ownTransaction && isTransactionControl(statement))
        return Outcome::Completed;
    QString fileName;
    if (isExecStatement(statement, &fileName)) {
        // A file that is missing or already running is reported and passed over.
        const Outcome nested = runFileStatements(fileName, db, ignoreErrors, fixAutoIncrement);
        return nested == Outcome::StatementFailed ? nested : Outcome::Completed;
    }
    if (query.exec(statement) && passOverResults(query))
        return Outcome::Completed;
    qCDebug(lcSqlTable) << "[executeScript] Error in statement" << number << ":"
                        << query.lastError();
    return ignoreErrors ? Outcome::Completed : Outcome::StatementFailed;
}

SQLScript::Outcome SQLScript::runFileStatements(
    const QString& file, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    QFile script(SQLDatabase::_dir + file);
    if (!script.open(QIODevice::ReadOnly)) {
        qCDebug(lcSqlTable).noquote()
            << "Can`t open file" << QStringLiteral("\"%1\"").arg(file) << "!";
        return Outcome::NotRun;
    }
    const QString canonicalPath = QFileInfo(script).canonicalFilePath();
    if (s_runningFiles.contains(canonicalPath)) {
        qCDebug(lcSqlTable).noquote()
            << "[executeScriptFile] Not running" << QStringLiteral("\"%1\"").arg(file)
            << "again: it is already running (it executes itself)";
        return Outcome::NotRun;
    }
    if (s_runningFiles.size() >= maxFileDepth) {
        qCDebug(lcSqlTable).noquote()
            << "[executeScriptFile] Not running" << QStringLiteral("\"%1\"").arg(file)
            << ": script files nest deeper than" << maxFileDepth;
        return Outcome::NotRun;
    }
    return runFileContents(script, canonicalPath, db, ignoreErrors, fixAutoIncrement);
}

SQLScript::Outcome SQLScript::runFileContents(QFile& file, const QString& canonicalPath,
    QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const QString text = decodeScript(file.readAll());
    file.close();
    const QString previousDir = SQLDatabase::_dir;
    SQLDatabase::_dir = QFileInfo(file).absolutePath() + QLatin1Char('/');
    s_runningFiles.append(canonicalPath);
    const Outcome outcome = runStatements(text, db, ignoreErrors, fixAutoIncrement);
    s_runningFiles.removeLast();
    SQLDatabase::_dir = previousDir;
    return outcome;
}
