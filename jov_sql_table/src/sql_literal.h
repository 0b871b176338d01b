#pragma once

#include <QString>

// Writes the value literals of the library's SQL texts. Quoting goes through the driver of the
// connection, because only the driver knows the escapes its server reads (MariaDB and MySQL read a
// backslash as an escape in their default mode, so doubling quotes alone is not enough there).
class SQLLiteral {
public:
    // The raw text as the literal of a column of the given DataType: numbers as they are when
    // they are valid numbers, every other value as a quoted string.
    static QString format(const QString& raw, int type, const QString& connectionName);
    static QString quoted(const QString& text, const QString& connectionName);
    // A substring pattern for LIKE that matches the raw text literally as far as backslashes go.
    static QString containsPattern(const QString& raw, const QString& connectionName);
    static bool isNumber(const QString& text);
};
