/*
 * Reads a COPY block line by line and builds batched INSERT statements from it. The text that
 * copyTarget finds goes to the constructor, which makes the fixed INSERT prefix. addLine then
 * splits a data line at its tabs, has fieldLiteral turn each field into SQL and appends one row in
 * parentheses. When it returns true, and again after the last line, takeStatement fetches the
 * text. The end marker has to be caught with isEndOfData first, since addLine would store it as a
 * row.
 */
#include "sql_copy_block.h"

#include <QByteArray>
#include <QRegularExpression>

namespace {

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char controlCharacter(char c)
{
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c;
    }
}

// The escapes yield bytes of the client encoding (UTF-8), so they are decoded as bytes: "\303\251"
// is one character.
QString decodeEscapes(QStringView field)
{
    const QByteArray bytes = field.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == bytes.size()) {
            decoded.append(c);
            continue;
        }
        const char next = bytes.at(++i);
        if (isOctalDigit(next)) {
            int value = 0;
            int digits = 0;
            // Up to three octal digits make one byte: \303 gives 3, then 24, then 195. The loop
            // ends past the last digit, so i steps back afterwards for the increment of the outer
            // loop.
            while (digits < 3 && i < bytes.size() && isOctalDigit(bytes.at(i))) {
                value = value * 8 + (bytes.at(i++) - '0');
                ++digits;
            }
            --i;
            // Three digits can reach \777, which is 511; the low eight bits, 255, are kept.
            decoded.append(char(value & 0xff));
        } else if (next == 'x' && i + 1 < bytes.size() && hexValue(bytes.at(i + 1)) >= 0) {
            int value = hexValue(bytes.at(++i));
            if (i + 1 < bytes.size() && hexValue(bytes.at(i + 1)) >= 0)
                value = value * 16 + hexValue(bytes.at(++i));
            decoded.append(char(value));
        } else {
            decoded.append(controlCharacter(next));
        }
    }
    return QString::fromUtf8(decoded);
}

} // namespace

QString SQLCopyBlock::copyTarget(const QString& statement, bool* hasOptions)
{
    static const QRegularExpression plain(QStringLiteral("^COPY\\s+(.+?)\\s+FROM\\s+stdin\\s*;$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression withOptions(QStringLiteral("^COPY\\s.+\\sFROM\\s+stdin\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (hasOptions)
        *hasOptions = false;
    if (!statement.startsWith(QLatin1String("COPY"), Qt::CaseInsensitive))
        return QString();
    const QRegularExpressionMatch match = plain.match(statement);
    if (match.hasMatch())
        return match.captured(1);
    // Tested only after the plain form failed, so a returned target never comes with *hasOptions
    // true.
    if (hasOptions)
        *hasOptions = withOptions.match(statement).hasMatch();
    return QString();
}

QString SQLCopyBlock::fieldLiteral(QStringView field)
{
    // This has to come before decoding, which would turn \N into the letter N.
    if (field == QLatin1String("\\N"))
        return QStringLiteral("NULL");
    const QString value
        = field.contains(QLatin1Char('\\')) ? decodeEscapes(field) : field.toString();
    // An escape string: its meaning does not hang on standard_conforming_strings.
    QString literal;
    literal.reserve(value.size() + 4);
    literal.append(QLatin1String("E'"));
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            literal.append(c);
        literal.append(c);
    }
    literal.append(QLatin1Char('\''));
    return literal;
}

bool SQLCopyBlock::isEndOfData(QStringView line) { return line == QLatin1String("\\."); }

SQLCopyBlock::SQLCopyBlock(const QString& target)
    : m_prefix(QStringLiteral("INSERT INTO ") + target + QStringLiteral(" VALUES "))
{
}

bool SQLCopyBlock::addLine(QStringView line)
{
    // The first row of a batch starts from the prefix, later ones follow a comma: VALUES
    // (E'1',NULL),(E'2',E'x').
    if (m_rows == 0)
        m_statement = m_prefix;
    else
        m_statement.append(QLatin1Char(','));
    m_statement.append(QLatin1Char('('));
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        // Without a further tab the field runs to the end of the line, so an empty line still
        // gives one field, E''.
        const QStringView field = line.mid(start, tab < 0 ? line.size() - start : tab - start);
        m_statement.append(fieldLiteral(field));
        if (tab < 0)
            break;
        m_statement.append(QLatin1Char(','));
        start = tab + 1;
    }
    m_statement.append(QLatin1Char(')'));
    ++m_rows;
    // The result is only a signal: rows go on being appended to the same statement until
    // takeStatement is called.
    return m_rows >= maxBatchRows || m_statement.size() >= maxBatchText;
}

QString SQLCopyBlock::takeStatement()
{
    if (m_rows == 0)
        return QString();
    // A count of zero makes the next addLine begin again from the prefix.
    m_rows = 0;
    QString statement;
    statement.swap(m_statement);
    return statement;
}
