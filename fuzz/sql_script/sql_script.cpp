// The SQL script scanner on any UTF-8 text, in both dialects (the first byte chooses):
// comment removal, splitting into statements, the exec command and the auto-increment rewrite.
// Every statement is trimmed, not empty, and ends with its ';'.
#include "../../jov_sql_table/src/sql_script.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const SQLScript::Dialect dialect
        = data[0] % 2 ? SQLScript::Dialect::MySQL : SQLScript::Dialect::Standard;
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
    }
    return 0;
}
