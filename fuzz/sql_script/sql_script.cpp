// The SQL script scanner on any UTF-8 text, in each dialect (the first byte chooses): comment
// removal, splitting into statements, the exec command, the auto-increment rewrite, and the
// reading of COPY rows. Every statement is trimmed, not empty, and ends with its ';'.
#include "../../jov_sql_table/src/sql_copy_block.h"
#include "../../jov_sql_table/src/sql_script.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const SQLScript::Dialect dialects[] = { SQLScript::Dialect::Standard,
        SQLScript::Dialect::MySQL, SQLScript::Dialect::SQLite, SQLScript::Dialect::PostgreSQL };
    const SQLScript::Dialect dialect = dialects[data[0] % 4];
    const QString script
        = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    SQLScript::removeComments(script, dialect);
    QString trailing;
    int unterminatedLine = 0;
    const QStringList statements
        = SQLScript::statements(script, &trailing, dialect, &unterminatedLine);
    if (trailing != trailing.trimmed())
        std::abort();
    for (const QString& statement : statements) {
        if (statement.isEmpty() || statement != statement.trimmed()
            || !statement.endsWith(QLatin1Char(';')))
            std::abort();
        QString fileName;
        SQLScript::isExecStatement(statement, &fileName);
        SQLScript::fixAutoIncrement(statement, dialect);
        SQLScript::isTransactionControl(statement);
        SQLCopyBlock::copyTarget(statement);
    }
    // Each line as a row of a COPY block: every field becomes NULL or one escape-string literal.
    SQLCopyBlock block(QStringLiteral("t"));
    for (const QStringView line : QStringView(script).split(QLatin1Char('\n'))) {
        const QString literal = SQLCopyBlock::fieldLiteral(line);
        if (literal != QLatin1String("NULL")
            && (!literal.startsWith(QLatin1String("E'")) || !literal.endsWith(QLatin1Char('\''))))
            std::abort();
        if (block.addLine(line))
            block.takeStatement();
    }
    const QString rest = block.takeStatement();
    if (!rest.isEmpty() && !rest.startsWith(QLatin1String("INSERT INTO t VALUES (")))
        std::abort();
    return 0;
}
