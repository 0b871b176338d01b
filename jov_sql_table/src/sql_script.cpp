#include "sql_script.h"

#include "sql_copy_block.h"
#include "sql_database.h"
#include "sql_logging.h"
#include "sql_script_source.h"
#include "sql_sqlite_statements.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

#ifdef ZI_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool SQLScript::copyRowsAsInserts = false;
int SQLScript::s_scriptDepth = 0;
bool SQLScript::s_ownTransaction = false;
QStringList SQLScript::s_runningFiles;

namespace {

bool isIdentifierCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')
        || c.unicode() >= 0x80;
}

// The position just after the quoted text whose quote character is at start, or -1 when the
// text ends inside it. A doubled quote character stands for itself; with backslashEscapes a
// backslash also takes the next character as text.
qsizetype quotedTextEnd(QStringView text, qsizetype start, bool backslashEscapes)
{
    const QChar quote = text.at(start);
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

// The length of the dollar quote ("$$" or "$tag$") at pos, or 0 when there is none ($1 is a
// parameter, a$b an identifier).
qsizetype dollarTagLength(QStringView text, qsizetype pos)
{
    if (pos > 0 && isIdentifierCharacter(text.at(pos - 1)))
        return 0;
    qsizetype i = pos + 1;
    if (i < text.size() && text.at(i).isDigit())
        return 0;
    while (i < text.size() && text.at(i) != QLatin1Char('$')) {
        if (!isIdentifierCharacter(text.at(i)))
            return 0;
        ++i;
    }
    return i < text.size() ? i - pos + 1 : 0;
}

const qsizetype noLiteral = -2;

// Where the quoted text (a literal or a quoted name) that starts at i ends: noLiteral when none
// starts there, -1 when the text ends inside it.
qsizetype literalEnd(QStringView text, qsizetype i, SQLScript::Dialect dialect)
{
    const QChar c = text.at(i);
    const bool postgres = dialect == SQLScript::Dialect::PostgreSQL;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return quotedTextEnd(text, i, dialect == SQLScript::Dialect::MySQL);
    if (c == QLatin1Char('`'))
        return postgres ? noLiteral : quotedTextEnd(text, i, false);
    if (!postgres)
        return noLiteral;
    if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size()
        && text.at(i + 1) == QLatin1Char('\'')
        && (i == 0 || !isIdentifierCharacter(text.at(i - 1))))
        return quotedTextEnd(text, i + 1, true);
    if (c == QLatin1Char('$')) {
        const qsizetype tagLength = dollarTagLength(text, i);
        if (tagLength == 0)
            return noLiteral;
        const qsizetype close = text.indexOf(text.mid(i, tagLength), i + tagLength);
        return close < 0 ? -1 : close + tagLength;
    }
    return noLiteral;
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
        const qsizetype end = literalEnd(text, i, dialect);
        if (end == -1)
            return -1;
        if (end != noLiteral) {
            i = end;
            continue;
        }
        if (text.at(i) == QLatin1Char('*') && text.at(i + 1) == QLatin1Char('/'))
            return i;
        ++i;
    }
    return -1;
}

// Where the "*/" closing the block comment at start is, or -1. PostgreSQL's comments nest.
qsizetype blockCommentEnd(QStringView text, qsizetype start, SQLScript::Dialect dialect)
{
    if (dialect != SQLScript::Dialect::PostgreSQL)
        return text.indexOf(QLatin1String("*/"), start + 2);
    int depth = 1;
    qsizetype i = start + 2;
    while (i + 1 < text.size()) {
        if (text.at(i) == QLatin1Char('/') && text.at(i + 1) == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (text.at(i) == QLatin1Char('*') && text.at(i + 1) == QLatin1Char('/')) {
            if (--depth == 0)
                return i;
            i += 2;
        } else {
            ++i;
        }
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
        const qsizetype end = literalEnd(text, i, dialect);
        if (end == noLiteral) {
            i = visit(i);
            continue;
        }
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

// Finished: the text was scanned to its end. Stopped: onStatementEnd asked to stop. Unterminated:
// the text ends inside quoted text or a block comment. NeedsMore: the text is not the whole
// script, and its end is not the end of a statement.
enum class ScanEnd { Finished, Stopped, Unterminated, NeedsMore };

// What a scan leaves to the next one over the rest of the same script.
struct ScanState {
    QString delimiter = QStringLiteral(";");
    // The lines of the script before the text scanned now.
    int lineOffset = 0;
};

struct ScanResult {
    ScanEnd end = ScanEnd::Finished;
    // Where the text not yet handed out as complete statements or client commands begins.
    qsizetype rest = 0;
};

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

bool isPlainQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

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
    if (start < lineEnd && isPlainQuote(text.at(start))) {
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

// The sqlite3 client's rule of a complete statement (that of sqlite3_complete): a ';' ends a
// statement unless it is inside the body of a CREATE [TEMP] TRIGGER, which only "END;" ends; an
// END of a CASE inside the body is not followed by ';' and so ends nothing.
class StatementCompleteness {
public:
    enum Token { Semicolon, Space, Other, Explain, Create, Temp, Trigger, End };

    void reset() { m_state = Start; }
    void feed(Token token) { m_state = transitions[m_state][token]; }
    void feedWord(QStringView word) { feed(tokenOf(word)); }
    // Feeds the ';'; true when the statement is complete with it.
    bool semicolonCompletes()
    {
        feed(Semicolon);
        return m_state == Start;
    }

private:
    enum State { Invalid, Start, Normal, ExplainState, CreateState, TriggerState, Semi, EndState };

    static Token tokenOf(QStringView word)
    {
        const auto is = [&](const char* keyword) {
            return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
        };
        switch (word.size()) {
        case 3:
            return is("end") ? End : Other;
        case 4:
            return is("temp") ? Temp : Other;
        case 6:
            return is("create") ? Create : Other;
        case 7:
            return is("trigger") ? Trigger : is("explain") ? Explain : Other;
        case 9:
            return is("temporary") ? Temp : Other;
        default:
            return Other;
        }
    }

    static constexpr int transitions[8][8] = {
        // Semicolon, Space, Other, Explain, Create, Temp, Trigger, End
        { Start, Invalid, Normal, ExplainState, CreateState, Normal, Normal, Normal }, // Invalid
        { Start, Start, Normal, ExplainState, CreateState, Normal, Normal, Normal }, // Start
        { Start, Normal, Normal, Normal, Normal, Normal, Normal, Normal }, // Normal
        { Start, ExplainState, ExplainState, Normal, CreateState, Normal, Normal,
            Normal }, // Explain
        { Start, CreateState, Normal, Normal, Normal, CreateState, TriggerState, Normal }, // Create
        { Semi, TriggerState, TriggerState, TriggerState, TriggerState, TriggerState, TriggerState,
            TriggerState }, // Trigger
        { Semi, Semi, TriggerState, TriggerState, TriggerState, TriggerState, TriggerState,
            EndState }, // Semi
        { Start, EndState, TriggerState, TriggerState, TriggerState, TriggerState, TriggerState,
            TriggerState }, // End
    };

    int m_state = Start;
};

// Hands the comment-free text of a script to onText piece by piece and calls onStatementEnd
// after each piece that ends a statement; onStatementEnd returns false to stop the scan. A
// statement ends with ';', outside quoted text, or with the terminator a MySQL script's
// DELIMITER command chose. Client commands (DELIMITER, psql's backslash commands) go to
// onClientCommand, never to onText. A ';' ends the piece it closes; another terminator is handed
// to onStatementEnd instead. Text that ends inside quoted text or a block comment ends the scan
// as Unterminated; *unterminatedLine then receives the line where the quote or comment began.
// When atEnd is false the text is only the start of the script: where it ends inside a
// statement, the scan ends as NeedsMore and hands out nothing of that statement.
template <typename OnText, typename OnStatementEnd, typename OnClientCommand>
ScanResult scanScript(QStringView text, SQLScript::Dialect dialect, ScanState& state, bool atEnd,
    OnText onText, OnStatementEnd onStatementEnd, OnClientCommand onClientCommand,
    int* unterminatedLine = nullptr)
{
    const bool mysql = dialect == SQLScript::Dialect::MySQL;
    const bool postgres = dialect == SQLScript::Dialect::PostgreSQL;
    const bool sqlite = dialect == SQLScript::Dialect::SQLite;
    static const QString semicolon = QStringLiteral(";");
    QString& delimiter = state.delimiter;
    ScanEnd end = ScanEnd::Finished;
    qsizetype runStart = 0;
    qsizetype openedAt = -1;
    qsizetype statementStart = 0;
    StatementCompleteness completeness;
    // Nothing but blanks and comments since the last statement ended.
    bool statementEmpty = true;
    // The clients read their commands at the start of a line, or after the statement that ends
    // on it.
    const auto mayBeClientCommand = [&](qsizetype i) {
        const QChar c = text.at(i);
        if (!statementEmpty
            || !(mysql ? c == QLatin1Char('d') || c == QLatin1Char('D')
                       : postgres && c == QLatin1Char('\\')))
            return false;
        qsizetype before = i;
        while (before > statementStart && isBlank(text.at(before - 1)))
            --before;
        return before == statementStart || text.at(before - 1) == QLatin1Char('\n');
    };
    const auto clientCommandEnd = [&](qsizetype i) -> qsizetype {
        if (postgres)
            return lineEndAt(text, i);
        const DelimiterCommand command = delimiterCommandAt(text, i);
        if (command.commandEnd >= 0)
            delimiter = command.delimiter;
        return command.commandEnd;
    };
    const qsizetype openQuote = scanUnquoted(
        text, dialect,
        [&](qsizetype i) -> qsizetype {
            const QChar c = text.at(i);
            if (c == delimiter.at(0) && text.mid(i).startsWith(delimiter)) {
                const bool keepTerminator = delimiter == semicolon;
                if (sqlite && keepTerminator && !completeness.semicolonCompletes()) {
                    statementEmpty = false;
                    return i + 1;
                }
                onText(text.mid(runStart, i + (keepTerminator ? 1 : 0) - runStart));
                runStart = i + delimiter.size();
                statementStart = runStart;
                statementEmpty = true;
                completeness.reset();
                if (onStatementEnd(keepTerminator ? QStringView() : QStringView(delimiter)))
                    return runStart;
                end = ScanEnd::Stopped;
                return text.size();
            }
            if (mayBeClientCommand(i)) {
                const qsizetype commandEnd = clientCommandEnd(i);
                if (commandEnd >= 0) {
                    onText(text.mid(runStart, i - runStart));
                    onClientCommand(text.mid(i, commandEnd - i));
                    // The line end stays: it ends the line the command was on. The command is
                    // done with: a later scan starts after it.
                    runStart = lineEndAt(text, commandEnd);
                    statementStart = runStart;
                    return runStart;
                }
            }
            const bool lineComment = isLineCommentAt(text, i, dialect);
            const bool blockComment
                = c == QLatin1Char('/') && startsAt(text, i, QLatin1String("/*"));
            if (!lineComment && !blockComment) {
                if (c.isSpace())
                    return i + 1;
                statementEmpty = false;
                if (!sqlite)
                    return i + 1;
                if (!isIdentifierCharacter(c)) {
                    completeness.feed(StatementCompleteness::Other);
                    return i + 1;
                }
                qsizetype wordEnd = i + 1;
                while (wordEnd < text.size() && isIdentifierCharacter(text.at(wordEnd)))
                    ++wordEnd;
                completeness.feedWord(text.mid(i, wordEnd - i));
                return wordEnd;
            }
            if (lineComment) {
                onText(text.mid(runStart, i - runStart));
                // The line end stays: it ends the line the comment was on.
                runStart = lineEndAt(text, i);
                return runStart;
            }
            const bool executable = isExecutableComment(text, i, dialect);
            const qsizetype commentEnd = executable ? executableCommentEnd(text, i, dialect)
                                                    : blockCommentEnd(text, i, dialect);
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
        [&] {
            statementEmpty = false;
            completeness.feed(StatementCompleteness::Other);
        });
    if (openQuote >= 0 && end != ScanEnd::Stopped) {
        openedAt = openQuote;
        end = ScanEnd::Unterminated;
    }
    if (!atEnd && end != ScanEnd::Stopped)
        return { ScanEnd::NeedsMore, statementStart };
    // The text of an unclosed quote is text, that of an unclosed comment is comment.
    if (end == ScanEnd::Finished || (end == ScanEnd::Unterminated && openedAt == openQuote))
        onText(text.mid(runStart));
    if (end == ScanEnd::Unterminated) {
        const int line = state.lineOffset + lineOf(text, openedAt);
        if (unterminatedLine)
            *unterminatedLine = line;
        qCDebug(lcSqlTable).noquote()
            << QStringLiteral("[executeScript] The script ends inside %1 that "
                              "begins on line %2: nothing after it is run")
                   .arg(text.at(openedAt) == QLatin1Char('/') ? QStringLiteral("a \"/*\" comment")
                                                              : QStringLiteral("quoted text"))
                   .arg(line);
    }
    return { end, end == ScanEnd::Stopped ? statementStart : text.size() };
}

// A MySQL CALL answers with a result for each SELECT its procedure runs: until all are read
// the connection takes no other command (not even the commit), and a statement of the procedure
// that fails after a SELECT is only told in its result. False on such a failure.
bool passOverResults(QSqlQuery& query)
{
    while (query.nextResult()) { }
    return !query.lastError().isValid();
}

// Runs one statement. On PostgreSQL a failed statement aborts the whole transaction, so that
// every later one would fail too: where failures are to be passed over (guarded), the statement
// runs inside a savepoint that a failure rolls back to.
bool execStatement(QSqlQuery& query, const QString& statement, bool guarded, QSqlError* error)
{
    static const QString savepoint = QStringLiteral("SAVEPOINT zi_script_statement");
    static const QString release = QStringLiteral("RELEASE SAVEPOINT zi_script_statement");
    static const QString rollback = QStringLiteral("ROLLBACK TO SAVEPOINT zi_script_statement");
    if (guarded && !query.exec(savepoint))
        guarded = false;
    if (query.exec(statement) && passOverResults(query)) {
        if (guarded)
            query.exec(release);
        return true;
    }
    *error = query.lastError();
    if (guarded)
        query.exec(rollback);
    return false;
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

// The part of a running script that the runner holds: the source's pieces from the first text
// not yet used.
class ScriptBuffer {
public:
    explicit ScriptBuffer(SQLScriptSource& source)
        : m_source(source)
    {
        m_source.readMore(m_text);
    }
    QStringView rest() const { return QStringView(m_text).mid(m_position); }
    bool atEnd() const { return m_source.atEnd(); }
    void advance(qsizetype count) { m_position += count; }
    // Drops the text used and reads more: as much again as is held, so that a long statement is
    // rescanned only a few times.
    // The lines of the script before rest().
    int linesBefore() const
    {
        return m_droppedLines + int(QStringView(m_text).left(m_position).count(QLatin1Char('\n')));
    }
    void readMore()
    {
        m_droppedLines += int(QStringView(m_text).left(m_position).count(QLatin1Char('\n')));
        m_text.remove(0, m_position);
        m_position = 0;
        m_source.readMore(m_text, m_text.size());
    }
    // The next line, without its line end, until a later call; false at the end of the script.
    bool nextLine(QStringView* line)
    {
        while (true) {
            const qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), m_position);
            if (lineEnd >= 0) {
                *line = QStringView(m_text).mid(m_position, lineEnd - m_position);
                m_position = lineEnd + 1;
                return true;
            }
            if (atEnd()) {
                if (m_position == m_text.size())
                    return false;
                *line = rest();
                m_position = m_text.size();
                return true;
            }
            readMore();
        }
    }

private:
    SQLScriptSource& m_source;
    QString m_text;
    qsizetype m_position = 0;
    int m_droppedLines = 0;
};

// psql's backslash commands are the client's, not SQL: pg_dump writes \restrict and \unrestrict
// around a dump, and \connect when it makes the database too. None reaches the server.
void passOverClientCommand(QStringView command, SQLScript::Dialect dialect, const QSqlDatabase& db)
{
    if (dialect != SQLScript::Dialect::PostgreSQL)
        return;
    const QList<QStringView> words = command.mid(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString name = words.value(0).toString().trimmed();
    if (name != QLatin1String("connect") && name != QLatin1String("c")) {
        qCDebug(lcSqlTable).noquote() << "[executeScript] The psql command \\" + name
                                      << "is not sent to the server: passed over";
        return;
    }
    QString database = words.value(1).toString().trimmed();
    if (database.size() > 1 && database.startsWith(QLatin1Char('"'))
        && database.endsWith(QLatin1Char('"')))
        database = database.mid(1, database.size() - 2);
    if (database.isEmpty() || database == QLatin1String("-") || database == db.databaseName())
        qCDebug(lcSqlTable).noquote()
            << "[executeScript] The psql command \\connect names the database already in use:"
            << "passed over";
    else
        qCDebug(lcSqlTable).noquote()
            << "[executeScript] The psql command \\connect to" << database
            << "is not followed: the script goes on in" << db.databaseName();
}

// Where the rows of a COPY block go: begin() before the first, end() after the last (also after
// a failure, to leave the connection ready).
class CopySink {
public:
    virtual ~CopySink() = default;
    virtual bool begin() = 0;
    virtual bool add(QStringView line) = 0;
    virtual bool end() = 0;
};

// Batches of INSERT statements through the Qt connection.
class InsertSink : public CopySink {
public:
    InsertSink(const QString& target, QSqlQuery& query, int number)
        : m_block(target)
        , m_query(query)
        , m_number(number)
    {
    }
    bool begin() override { return true; }
    bool add(QStringView line) override { return !m_block.addLine(line) || flush(); }
    bool end() override { return flush(); }

private:
    bool flush()
    {
        if (m_block.isEmpty() || m_query.exec(m_block.takeStatement()))
            return true;
        qCDebug(lcSqlTable) << "[executeScript] Error in the rows of statement" << m_number << ":"
                            << m_query.lastError();
        return false;
    }

    SQLCopyBlock m_block;
    QSqlQuery& m_query;
    int m_number;
};

#ifdef ZI_HAVE_LIBPQ
// The libpq connection behind a QPSQL connection, or nullptr.
PGconn* postgreSQLConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the type by libpq's struct tag.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// The COPY statement itself on the driver's own connection, its rows sent through libpq's COPY
// protocol as they stand, as psql sends them: the server reads every value as COPY does.
class StreamSink : public CopySink {
public:
    StreamSink(PGconn* connection, const QString& statement, int number)
        : m_connection(connection)
        , m_statement(statement.toUtf8())
        , m_number(number)
    {
    }
    bool begin() override
    {
        // Nothing of Qt's may be pending on the connection.
        while (PGresult* pending = PQgetResult(m_connection))
            PQclear(pending);
        PGresult* result = PQexec(m_connection, m_statement.constData());
        const bool copying = PQresultStatus(result) == PGRES_COPY_IN;
        if (!copying)
            report(result);
        PQclear(result);
        m_chunk.reserve(chunkSize + 4096);
        return copying;
    }
    bool add(QStringView line) override
    {
        m_chunk.append(line.toUtf8());
        m_chunk.append('\n');
        return m_chunk.size() < chunkSize || send();
    }
    bool end() override
    {
        bool ok = m_failed.isEmpty() && send();
        if (PQputCopyEnd(m_connection, ok ? nullptr : "the rows could not be sent") != 1)
            ok = false;
        while (PGresult* result = PQgetResult(m_connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK) {
                report(result);
                ok = false;
            }
            PQclear(result);
        }
        return ok;
    }

private:
    static constexpr qsizetype chunkSize = 1 << 20;

    bool send()
    {
        if (!m_chunk.isEmpty()
            && PQputCopyData(m_connection, m_chunk.constData(), int(m_chunk.size())) != 1) {
            m_failed = PQerrorMessage(m_connection);
            qCDebug(lcSqlTable).noquote() << "[executeScript] The rows of statement" << m_number
                                          << "could not be sent:" << m_failed;
            return false;
        }
        m_chunk.truncate(0);
        return true;
    }
    void report(const PGresult* result) const
    {
        qCDebug(lcSqlTable).noquote() << "[executeScript] Error in statement" << m_number << ":"
                                      << QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    }

    PGconn* m_connection;
    QByteArray m_statement;
    QByteArray m_chunk;
    QByteArray m_failed;
    int m_number;
};
#endif

std::unique_ptr<CopySink> copySink(const QString& statement, const QString& target,
    QSqlQuery& query, const QSqlDatabase& db, int number)
{
#ifdef ZI_HAVE_LIBPQ
    if (!SQLScript::copyRowsAsInserts) {
        if (PGconn* connection = postgreSQLConnection(db))
            return std::make_unique<StreamSink>(connection, statement, number);
    }
#else
    Q_UNUSED(statement)
    Q_UNUSED(db)
#endif
    return std::make_unique<InsertSink>(target, query, number);
}

// Loads the rows of a COPY block that starts at the line after its statement, up to its "\."
// line; false when they failed. An empty target passes the rows over. A block is loaded whole or
// not at all, as COPY loads it: guarded, a failure rolls back to before the block.
bool copyRows(ScriptBuffer& buffer, const QString& statement, const QString& target, int number,
    QSqlQuery& query, const QSqlDatabase& db, bool guarded)
{
    QStringView line;
    // The rest of the statement's own line is not data.
    if (!buffer.nextLine(&line))
        return true;
    query.finish();
    const std::unique_ptr<CopySink> sink
        = target.isEmpty() ? nullptr : copySink(statement, target, query, db, number);
    if (guarded)
        guarded = query.exec(QStringLiteral("SAVEPOINT zi_script_statement"));
    const bool begun = sink && sink->begin();
    bool ok = begun;
    bool ended = false;
    while (buffer.nextLine(&line)) {
        // COPY takes "\r\n" line ends too; a carriage return in a value is written "\r".
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (SQLCopyBlock::isEndOfData(line)) {
            ended = true;
            break;
        }
        if (ok)
            ok = sink->add(line);
    }
    if (!ended)
        qCDebug(lcSqlTable) << "[executeScript] The script ends inside the rows of statement"
                            << number << "(no \"\\.\" line)";
    if (begun)
        ok = sink->end() && ok;
    if (guarded) {
        query.exec(ok ? QStringLiteral("RELEASE SAVEPOINT zi_script_statement")
                      : QStringLiteral("ROLLBACK TO SAVEPOINT zi_script_statement"));
    }
    return ok || target.isEmpty();
}

// pg_dump empties the search path for its statements (all names in a dump are qualified); the
// connection goes on serving the host, whose names are not.
QString searchPathOf(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SHOW search_path")) && query.next()
        ? query.value(0).toString()
        : QString();
}

void restoreSearchPath(const QSqlDatabase& db, const QString& searchPath)
{
    if (searchPath.isEmpty() || searchPathOf(db) == searchPath)
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, false)"));
    query.addBindValue(searchPath);
    if (query.exec())
        qCDebug(lcSqlTable).noquote()
            << "[executeScript] The script changed the search path: set back to" << searchPath;
    else
        qCDebug(lcSqlTable) << "[executeScript] The search path could not be set back:"
                            << query.lastError();
}

// Opens a script file for reading without blocking (a FIFO would wait for a writer) and keeps
// it only when it is a regular file: a device such as /dev/zero never ends.
bool openRegularFile(const QString& path, const QString& name, QFile& file)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    const bool opened = fd >= 0;
    if (opened && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        qCDebug(lcSqlTable).noquote()
            << "[executeScriptFile] Not reading" << QStringLiteral("\"%1\":").arg(name)
            << "it is not a regular file (a device, FIFO or directory)";
        return false;
    }
    if (opened && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (opened)
        ::close(fd);
#else
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        qCDebug(lcSqlTable).noquote()
            << "[executeScriptFile] Not reading" << QStringLiteral("\"%1\"").arg(name)
            << ": it is not a regular file";
        return false;
    }
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
#endif
    qCDebug(lcSqlTable).noquote() << "Can`t open file" << QStringLiteral("\"%1\"").arg(name) << "!";
    return false;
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

bool SQLScript::failuresNeedSavepoints(Dialect dialect, bool ignoreErrors)
{
    return ignoreErrors && s_ownTransaction && dialect == Dialect::PostgreSQL;
}

SQLScript::Dialect SQLScript::dialectOf(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    switch (driver ? driver->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::MySqlServer:
        return Dialect::MySQL;
    case QSqlDriver::SQLite:
        return Dialect::SQLite;
    case QSqlDriver::PostgreSQL:
        return Dialect::PostgreSQL;
    default:
        return Dialect::Standard;
    }
}

QString SQLScript::removeComments(const QString& script, Dialect dialect)
{
    const QString text = withUnixLineEnds(script);
    QString result;
    result.reserve(text.size());
    ScanState state;
    const ScanEnd end = scanScript(
        text, dialect, state, true, [&](QStringView piece) { result.append(piece); },
        [&](QStringView terminator) {
            result.append(terminator);
            return true;
        },
        [&](QStringView command) {
            result.append(command);
        }).end;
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
    ScanState state;
    scanScript(
        withUnixLineEnds(script), dialect, state, true,
        [&](QStringView piece) { current.append(piece); },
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
    SQLScriptSource source(script);
    return runStatements(source, db, ignoreErrors, fixAutoIncrement) == Outcome::Completed;
}

bool SQLScript::runFile(
    const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return runFileStatements(file, db, ignoreErrors, fixAutoIncrement) == Outcome::Completed;
}

SQLScript::Outcome SQLScript::runStatements(
    SQLScriptSource& source, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const bool outermost = s_scriptDepth == 0;
    const DepthGuard depth(s_scriptDepth);
    const Dialect dialect = dialectOf(db);
    const QString searchPath
        = outermost && dialect == Dialect::PostgreSQL ? searchPathOf(db) : QString();
    // Only the outermost script owns the transaction: a nested commit would commit the work of
    // the scripts around it as well.
    const bool began = outermost && db.transaction();
    if (outermost)
        s_ownTransaction = began;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    SQLiteStatements sqlite(db);
    Outcome outcome = Outcome::Completed;
    int number = 0;
    ScriptBuffer buffer(source);
    ScanState state;
    ScanEnd end = ScanEnd::Finished;
    QString trailing;
    while (outcome == Outcome::Completed) {
        StatementText current;
        QString copyStatement;
        QString copyTarget;
        bool copyRefused = false;
        state.lineOffset = buffer.linesBefore();
        // Statements run as the scan finds them: a large script is never held a second time as
        // a list of statements.
        const ScanResult scan = scanScript(
            buffer.rest(), dialect, state, buffer.atEnd(),
            [&](QStringView piece) { current.append(piece); },
            [&](QStringView) {
                const QString statement = current.take();
                if (statement.isEmpty())
                    return true;
                ++number;
                if (dialect == Dialect::PostgreSQL) {
                    copyTarget = SQLCopyBlock::copyTarget(statement, &copyRefused);
                    if (!copyTarget.isEmpty()) {
                        copyStatement = statement;
                        return false;
                    }
                    if (copyRefused) {
                        qCDebug(lcSqlTable) << "[executeScript] Statement" << number
                                            << "is a COPY FROM stdin with options, which are not "
                                               "read: it and its rows are not run";
                        outcome = ignoreErrors ? Outcome::Completed : Outcome::StatementFailed;
                        return false;
                    }
                }
                outcome = runStatement(
                    statement, number, query, sqlite, db, ignoreErrors, fixAutoIncrement);
                return outcome == Outcome::Completed;
            },
            [&](QStringView command) { passOverClientCommand(command, dialect, db); });
        buffer.advance(scan.rest);
        if (outcome != Outcome::Completed)
            break;
        if (!copyTarget.isEmpty() || copyRefused) {
            if (!copyRows(buffer, copyStatement, copyTarget, number, query, db,
                    failuresNeedSavepoints(dialect, ignoreErrors))
                && !ignoreErrors)
                outcome = Outcome::StatementFailed;
            continue;
        }
        if (scan.end == ScanEnd::NeedsMore) {
            buffer.readMore();
            continue;
        }
        end = scan.end;
        trailing = current.rest();
        break;
    }
    query.finish();
    if (outcome != Outcome::Completed)
        return outcome;
    // A script cut short (a lost quote or "*/") must not pass for one that ran whole.
    if (end == ScanEnd::Unterminated)
        return Outcome::StatementFailed;
    if (!trailing.isEmpty())
        qCDebug(lcSqlTable)
            << "[executeScript]" << trailing.size()
            << "characters after the last \";\" are not a statement and were not run";
    if (began && !db.commit()) {
        qCDebug(lcSqlTable) << "[executeScript] Commit failed:" << db.lastError();
        return Outcome::StatementFailed;
    }
    restoreSearchPath(db, searchPath);
    return Outcome::Completed;
}

SQLScript::Outcome SQLScript::runStatement(const QString& text, int number, QSqlQuery& query,
    SQLiteStatements& sqlite, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const QString statement
        = fixAutoIncrement ? SQLScript::fixAutoIncrement(text, dialectOf(db)) : text;
    // The script's own transaction (every sqlite3 .dump has one) is the one already open: a
    // second BEGIN fails, and a COMMIT would end ours half-way.
    if (s_ownTransaction && isTransactionControl(statement))
        return Outcome::Completed;
    QString fileName;
    if (isExecStatement(statement, &fileName)) {
        // A file that is missing, not a regular file or already running is reported and passed
        // over.
        const Outcome nested = runFileStatements(fileName, db, ignoreErrors, fixAutoIncrement);
        return nested == Outcome::StatementFailed ? nested : Outcome::Completed;
    }
    QSqlError error;
    // SQLite takes the statement straight from us where it can: the driver's way hands it over
    // as UTF-16 and sets up a result and a record for each one.
    const bool done = sqlite.isValid()
        ? sqlite.exec(statement, &error)
        : execStatement(
            query, statement, failuresNeedSavepoints(dialectOf(db), ignoreErrors), &error);
    if (done)
        return Outcome::Completed;
    qCDebug(lcSqlTable) << "[executeScript] Error in statement" << number << ":" << error;
    return ignoreErrors ? Outcome::Completed : Outcome::StatementFailed;
}

SQLScript::Outcome SQLScript::runFileStatements(
    const QString& file, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const QString path = SQLDatabase::_dir + file;
    QFile script;
    if (!openRegularFile(path, file, script))
        return Outcome::NotRun;
    const QFileInfo info(path);
    const QString canonicalPath = info.canonicalFilePath();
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
    const QString previousDir = SQLDatabase::_dir;
    SQLDatabase::_dir = info.absolutePath() + QLatin1Char('/');
    s_runningFiles.append(canonicalPath);
    SQLScriptSource source(&script);
    const Outcome outcome = runStatements(source, db, ignoreErrors, fixAutoIncrement);
    s_runningFiles.removeLast();
    SQLDatabase::_dir = previousDir;
    return outcome;
}
