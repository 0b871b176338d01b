#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// The fields and the primary key of a table named by one identifier. The drivers' own record()
// and primaryIndex() split a name at its dots into database (or schema) and table, and so read
// another table's fields: the name reaches them in a form each driver keeps whole.
class SQLTableRecord {
public:
    // The table's fields with what the driver knows of them; when the driver cannot read them
    // under the name, the fields of the table's rows alone (types and names).
    static QSqlRecord fields(const QSqlDatabase& db, const QString& table);
    // The name of the first field of the primary key; empty when there is none or it is unknown.
    static QString primaryKey(const QSqlDatabase& db, const QString& table);

private:
    static QString driverName(const QSqlDatabase& db, const QString& table);
};
