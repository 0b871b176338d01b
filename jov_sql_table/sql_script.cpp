#include "sql_script.h"

#include "sql_table_widget.h"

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

QString withUnixLineEnds(const QString& script)
{
    QString text = script;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text.append(QLatin1Char('\n'));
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
    const QStringView view(text);
    QString result;
    result.reserve(text.size());
    qsizetype runStart = 0;
    bool closed = true;
    scanUnquoted(view, [&](qsizetype i) -> qsizetype {
        const QChar c = view.at(i);
        if (c != QLatin1Char('-') && c != QLatin1Char('/'))
            return i + 1;
        const bool lineComment = startsAt(view, i, QLatin1String("--"));
        const bool blockComment = !lineComment && startsAt(view, i, QLatin1String("/*"));
        if (!lineComment && !blockComment)
            return i + 1;
        result.append(view.mid(runStart, i - runStart));
        if (lineComment) {
            // The line end stays: it ends the line the comment was on.
            const qsizetype end = view.indexOf(QLatin1Char('\n'), i);
            runStart = end < 0 ? view.size() : end;
        } else {
            const qsizetype end = view.indexOf(QLatin1String("*/"), i + 2);
            closed = end >= 0;
            runStart = closed ? end + 2 : view.size();
        }
        return runStart;
    });
    if (!closed)
        qDebug() << "[preprocessScript] A \"/*\" comment is not closed: the rest of the script is"
                    " a comment";
    result.append(view.mid(runStart));
    return result;
}

QStringList SQLScript::splitStatements(const QString& text, QString* trailing)
{
    const QStringView view(text);
    QStringList statements;
    qsizetype start = 0;
    scanUnquoted(view, [&](qsizetype i) -> qsizetype {
        if (view.at(i) != QLatin1Char(';'))
            return i + 1;
        const QStringView statement = view.mid(start, i + 1 - start).trimmed();
        if (statement.size() > 1)
            statements.append(statement.toString());
        start = i + 1;
        return start;
    });
    if (trailing)
        *trailing = view.mid(start).trimmed().toString();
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
    const QString word = statement.left(wordEnd).trimmed().toLower();
    if (word != QLatin1String("exec") && word != QLatin1String("execute"))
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
    QString trailing;
    const QStringList statements = splitStatements(removeComments(script), &trailing);

    // Only the outermost script owns the transaction: a nested commit would commit the work of
    // the scripts around it as well.
    const bool began = outermost && db.transaction();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QString statement
            = fixAutoIncrement ? SQLScript::fixAutoIncrement(statements.at(i)) : statements.at(i);
        QString fileName;
        if (isExecStatement(statement, &fileName)) {
            const Outcome nested = runFileStatements(fileName, db, ignoreErrors, fixAutoIncrement);
            if (nested == Outcome::StatementFailed)
                return nested;
            continue;
        }
        if (!query.exec(statement)) {
            qDebug() << "[executeScript] Error in statement" << i + 1 << ":" << query.lastError();
            if (!ignoreErrors)
                return Outcome::StatementFailed;
        }
    }
    query.finish();
    if (!trailing.isEmpty())
        qDebug() << "[executeScript]" << trailing.size()
                 << "characters after the last \";\" are not a statement and were not run";
    if (began && !db.commit()) {
        qDebug() << "[executeScript] Commit failed:" << db.lastError();
        return Outcome::StatementFailed;
    }
    return Outcome::Completed;
}

SQLScript::Outcome SQLScript::runFileStatements(
    const QString& file, QSqlDatabase& db, bool ignoreErrors, bool fixAutoIncrement)
{
    QFile script(SQLTableWidget::_dir + file);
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
    const QString previousDir = SQLTableWidget::_dir;
    SQLTableWidget::_dir = QFileInfo(file).absolutePath() + QLatin1Char('/');
    s_runningFiles.append(canonicalPath);
    const Outcome outcome = runStatements(text, db, ignoreErrors, fixAutoIncrement);
    s_runningFiles.removeLast();
    SQLTableWidget::_dir = previousDir;
    return outcome;
}
