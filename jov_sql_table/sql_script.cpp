#include "sql_script.h"

#include "sql_database.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

int SQLScript::s_scriptDepth = 0;
QStringList SQLScript::s_runningFiles;

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// The position just after the quoted text that starts at start; a doubled quote character
// stands for itself. Unterminated quoted text runs to the end.
qsizetype quotedTextEnd(QStringView text, qsizetype start)
{
    const QChar quote = text.at(start);
    qsizetype i = start + 1;
    while (i < text.size()) {
        const qsizetype close = text.indexOf(quote, i);
        if (close < 0)
            return text.size();
        if (close + 1 < text.size() && text.at(close + 1) == quote) {
            i = close + 2;
            continue;
        }
        return close + 1;
    }
    return text.size();
}

// Calls visit(i) for each position i outside quoted text; visit returns where to go on.
template <typename Visit> void scanUnquoted(QStringView text, Visit visit)
{
    qsizetype i = 0;
    while (i < text.size())
        i = isQuote(text.at(i)) ? quotedTextEnd(text, i) : visit(i);
}

bool startsAt(QStringView text, qsizetype pos, QLatin1String what)
{
    return text.mid(pos).startsWith(what);
}

enum class ScanEnd { Finished, Stopped, UnclosedComment };

// Hands the comment-free text of a script to onText piece by piece and calls onStatementEnd
// after each piece that ends with a ';' outside quoted text; onStatementEnd returns false to
// stop the scan. An unclosed "/*" comment ends the scan: the rest of the text is a comment.
template <typename OnText, typename OnStatementEnd>
ScanEnd scanScript(QStringView text, OnText onText, OnStatementEnd onStatementEnd)
{
    ScanEnd end = ScanEnd::Finished;
    qsizetype runStart = 0;
    scanUnquoted(text, [&](qsizetype i) -> qsizetype {
        const QChar c = text.at(i);
        if (c == QLatin1Char(';')) {
            onText(text.mid(runStart, i + 1 - runStart));
            runStart = i + 1;
            if (onStatementEnd())
                return runStart;
            end = ScanEnd::Stopped;
            return text.size();
        }
        const bool lineComment = c == QLatin1Char('-') && startsAt(text, i, QLatin1String("--"));
        const bool blockComment = c == QLatin1Char('/') && startsAt(text, i, QLatin1String("/*"));
        if (!lineComment && !blockComment)
            return i + 1;
        onText(text.mid(runStart, i - runStart));
        if (lineComment) {
            // The line end stays: it ends the line the comment was on.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), i);
            runStart = lineEnd < 0 ? text.size() : lineEnd;
        } else {
            const qsizetype commentEnd = text.indexOf(QLatin1String("*/"), i + 2);
            if (commentEnd < 0)
                end = ScanEnd::UnclosedComment;
            runStart = commentEnd < 0 ? text.size() : commentEnd + 2;
        }
        return runStart;
    });
    if (end != ScanEnd::Stopped)
        onText(text.mid(runStart));
    if (end == ScanEnd::UnclosedComment)
        qDebug() << "[preprocessScript] A \"/*\" comment is not closed: the rest of the script is"
                    " a comment";
    return end;
}

// Collects the text of one statement while a script is scanned.
class StatementText {
public:
    void append(QStringView piece) { m_text.append(piece); }
    // The trimmed statement; empty for a lone ';'. Starts the next statement.
    QString take()
    {
        const QStringView statement = QStringView(m_text).trimmed();
        QString result = statement.size() > 1 ? statement.toString() : QString();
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

QString SQLScript::removeComments(const QString& script)
{
    const QString text = withUnixLineEnds(script);
    QString result;
    result.reserve(text.size());
    const ScanEnd end = scanScript(
        text, [&](QStringView piece) { result.append(piece); }, [] { return true; });
    // Every line ends with a line end, the last one too.
    if (end == ScanEnd::Finished && !text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        result.append(QLatin1Char('\n'));
    return result;
}

QStringList SQLScript::statements(const QString& script, QString* trailing)
{
    QStringList statements;
    StatementText current;
    scanScript(
        withUnixLineEnds(script), [&](QStringView piece) { current.append(piece); },
        [&] {
            const QString statement = current.take();
            if (!statement.isEmpty())
                statements.append(statement);
            return true;
        });
    if (trailing)
        *trailing = current.rest();
    return statements;
}

QString SQLScript::fixAutoIncrement(const QString& statement)
{
    static const QLatin1String from("auto_increment");
    static const QLatin1String to("autoincrement");
    if (!statement.contains(from))
        return statement;
    const QStringView view(statement);
    QString result;
    result.reserve(statement.size());
    qsizetype runStart = 0;
    scanUnquoted(view, [&](qsizetype i) -> qsizetype {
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
    QSqlQuery query(db);
    query.setForwardOnly(true);
    Outcome outcome = Outcome::Completed;
    int number = 0;
    StatementText current;
    // Statements run as the scan finds them: a large script is never held a second time as a
    // list of statements.
    scanScript(
        withUnixLineEnds(script), [&](QStringView piece) { current.append(piece); },
        [&] {
            const QString statement = current.take();
            if (statement.isEmpty())
                return true;
            outcome = runStatement(statement, ++number, query, db, ignoreErrors, fixAutoIncrement);
            return outcome == Outcome::Completed;
        });
    query.finish();
    if (outcome != Outcome::Completed)
        return outcome;
    const QString trailing = current.rest();
    if (!trailing.isEmpty())
        qDebug() << "[executeScript]" << trailing.size()
                 << "characters after the last \";\" are not a statement and were not run";
    if (began && !db.commit()) {
        qDebug() << "[executeScript] Commit failed:" << db.lastError();
        return Outcome::StatementFailed;
    }
    return Outcome::Completed;
}

SQLScript::Outcome SQLScript::runStatement(const QString& text, int number, QSqlQuery& query,
    QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    const QString statement = fixAutoIncrement ? SQLScript::fixAutoIncrement(text) : text;
    QString fileName;
    if (isExecStatement(statement, &fileName)) {
        // A file that is missing or already running is reported and passed over.
        const Outcome nested = runFileStatements(fileName, db, ignoreErrors, fixAutoIncrement);
        return nested == Outcome::StatementFailed ? nested : Outcome::Completed;
    }
    if (query.exec(statement))
        return Outcome::Completed;
    qDebug() << "[executeScript] Error in statement" << number << ":" << query.lastError();
    return ignoreErrors ? Outcome::Completed : Outcome::StatementFailed;
}

SQLScript::Outcome SQLScript::runFileStatements(
    const QString& file, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    QFile script(SQLDatabase::_dir + file);
    if (!script.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Can`t open file" << QStringLiteral("\"%1\"").arg(file) << "!";
        return Outcome::NotRun;
    }
    const QString canonicalPath = QFileInfo(script).canonicalFilePath();
    if (s_runningFiles.contains(canonicalPath)) {
        qDebug().noquote() << "[executeScriptFile] Not running"
                           << QStringLiteral("\"%1\"").arg(file)
                           << "again: it is already running (it executes itself)";
        return Outcome::NotRun;
    }
    if (s_runningFiles.size() >= maxFileDepth) {
        qDebug().noquote() << "[executeScriptFile] Not running"
                           << QStringLiteral("\"%1\"").arg(file)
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
