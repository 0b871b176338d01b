#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Reads the rows of a related table for the relation editors of both widgets, with every digit:
// the texts are those the table widget's cells show, a DECIMAL's exact text included.
class SQLRelationLoader {
public:
    // A related row: its key as the database gave it, and its display text.
    using Row = QPair<QVariant, QString>;
    using Rows = QList<Row>;

    // (key, display) for every row of table on the connection, in the database's order; empty
    // when the connection is not open or the query fails, and then error (when given) tells why.
    static Rows rows(const QString& table, const QString& key, const QString& display,
        const QString& connectionName, QString* error = nullptr);
};
