#pragma once

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// What the widget tests' fixtures write differently for one driver.
class TestDialect {
public:
    // A fixture statement written for SQLite and MariaDB, as PostgreSQL reads it: it has no
    // DOUBLE (and SQLite's driver reads DOUBLE PRECISION as text, so the fixtures keep DOUBLE).
    static QString statement(const QSqlDatabase& db, const QString& sql)
    {
        if (db.driverName() != QLatin1String("QPSQL"))
            return sql;
        QString text = sql;
        static const QRegularExpression doubleType(QStringLiteral("\\bDOUBLE\\b"));
        return text.replace(doubleType, QStringLiteral("DOUBLE PRECISION"));
    }

    // The type of a key column the database fills, for the connection's driver.
    static QString keyType(const QSqlDatabase& db)
    {
        if (db.driverName() == QLatin1String("QMYSQL"))
            return QStringLiteral("INTEGER PRIMARY KEY AUTO_INCREMENT");
        if (db.driverName() == QLatin1String("QPSQL"))
            return QStringLiteral("SERIAL PRIMARY KEY");
        return QStringLiteral("INTEGER PRIMARY KEY");
    }

    // Fixtures that insert their own keys into a column the database fills on insert: on
    // PostgreSQL the column's sequence does not move with such inserts (on SQLite and MariaDB
    // the next key follows the largest one), so the next generated key would collide.
    // Moves every sequence of the current schema's serial columns past the largest key.
    static bool followInsertedKeys(const QSqlDatabase& db)
    {
        if (db.driverName() != QLatin1String("QPSQL"))
            return true;
        return QSqlQuery(db).exec(QStringLiteral(
            "DO $$ DECLARE r record; BEGIN FOR r IN SELECT table_name, column_name FROM "
            "information_schema.columns WHERE table_schema = current_schema() AND column_default "
            "LIKE 'nextval%' LOOP EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), "
            "COALESCE((SELECT MAX(%I) FROM %I), 0) + 1, false)', quote_ident(r.table_name), "
            "r.column_name, r.column_name, r.table_name); END LOOP; END $$"));
    }
};
