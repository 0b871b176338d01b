// The SQL script scanner on any UTF-8 text: comment removal, splitting into statements, the
// exec command and the auto-increment rewrite. Every statement is trimmed, not empty, and ends
// with its ';'.
#include "sql_script.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    SQLScript::removeComments(script);
    QString trailing;
    const QStringList statements = SQLScript::statements(script, &trailing);
    if (trailing != trailing.trimmed())
        std::abort();
    for (const QString& statement : statements) {
        if (statement.isEmpty() || statement != statement.trimmed()
            || !statement.endsWith(QLatin1Char(';')))
            std::abort();
        QString fileName;
        SQLScript::isExecStatement(statement, &fileName);
        SQLScript::fixAutoIncrement(statement);
    }
    return 0;
}
