#pragma once

#include "jov_sql_table_global.h"

#include <QString>
#include <QStringView>

// Turns the rows of a PostgreSQL "COPY table [(columns)] FROM stdin;" block, as pg_dump writes
// them in COPY's text format, into multi-row INSERT statements, so that a script runner can load
// them through an ordinary connection: a COPY sent as it stands would leave the server waiting
// for rows. Each field goes to the server as a literal of unknown type, which the column's type
// reads with the same input function COPY uses, so every value arrives exactly.
class JOV_SQL_TABLE_TEST_EXPORT SQLCopyBlock {
public:
    // Rows and text that one INSERT carries at most.
    static constexpr int maxBatchRows = 1000;
    static constexpr qsizetype maxBatchText = 1 << 20;

    // The target ("public.t (a, b)") of a plain COPY ... FROM stdin statement, or an empty text
    // when the statement is not one. *hasOptions tells of a COPY FROM stdin with options (CSV,
    // BINARY, DELIMITER ...), which this reader does not follow.
    static QString copyTarget(const QString& statement, bool* hasOptions = nullptr);
    // One field of COPY's text format as an SQL literal: \N is NULL, and the backslash escapes
    // (\b \f \n \r \t \v \\, \ooo octal and \xhh hexadecimal bytes, \ before any other character)
    // are decoded.
    static QString fieldLiteral(QStringView field);
    // True for the line "\." that ends a block.
    static bool isEndOfData(QStringView line);

    explicit SQLCopyBlock(const QString& target);

    // Adds a data line (without its line end); true when a batch is ready to be taken.
    bool addLine(QStringView line);
    bool isEmpty() const { return m_rows == 0; }
    // The INSERT of the rows added since the last take; empty when there are none.
    QString takeStatement();

private:
    QString m_prefix;
    QString m_statement;
    int m_rows = 0;
};
