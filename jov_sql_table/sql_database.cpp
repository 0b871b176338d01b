/*
 * Opens named connections from configuration files, writes table and column names as SQL, and
 * restores number types in query results. Reading related rows and running scripts are passed on
 * to SQLRelationLoader and SQLScript. The methods are static and find a connection by its name in
 * Qt's registry or receive a handle to it. identifier takes its quoting rules from the registered
 * driver, so the connection should be registered before names are written for it.
 */
#include "sql_database.h"

#include "qstring2int.h"
#include "qzi_config.h"
#include "sql_logging.h"
#include "sql_relation_loader.h"
#include "sql_script.h"

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

// One value for the whole process, not one per connection; it starts empty.
QString SQLDatabase::_dir;

namespace {

// Text that is not a number does not stop the connection attempt: it gives -1, which leaves the
// port to the driver, and a debug message.
int portFromText(const QString& text)
{
    bool ok = false;
    const int port = QString2int(text, &ok);
    if (ok)
        return port;
    qCDebug(lcSqlTable) << "[connectToDatabase] The port" << text
                        << "is not a number: the driver's default"
                        << "port is used";
    return -1;
}

// The error in Qt's debug form, with every occurrence of the password blotted out: a driver
// must not be able to put it into our debug output.
QString errorText(const QSqlError& error, const QString& password)
{
    QString text;
    // The temporary QDebug ends with this statement, so text is complete before the password is
    // searched for in it.
    QDebug(&text) << error;
    // An empty password would match between all characters and fill the message with asterisks.
    if (!password.isEmpty())
        text.replace(password, QLatin1String("****"));
    return text;
}

// Needs a config that is already open. On failure the name stays registered, because the local
// handle db still refers to the connection; connectToDatabase removes it after this function has
// returned.
bool openFromConfig(const QZiConfig& config, const QString& connectionName)
{
    const QString driver = config.getValue(QStringLiteral("driver"), "QMYSQL").value();
    // addDatabase replaces a connection already registered under this name.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    if (!db.isValid()) {
        qCDebug(lcSqlTable) << "[QSqlDatabase::addDatabase] Error:" << db.lastError();
        return false;
    }
    db.setHostName(config.getValue(QStringLiteral("host")).value());
    db.setPort(portFromText(config.getValue(QStringLiteral("port"), "-1").value()));
    db.setDatabaseName(config.getValue(QStringLiteral("database")).value());
    const QString password = config.getValue(QStringLiteral("password")).value();
    const QString login = config.getValue(QStringLiteral("login")).value();
    // The password goes straight to open() and is not stored in the connection, so a later open()
    // without arguments would not have it.
    if (db.open(login, password))
        return true;
    // errorText has already been through QDebug once; without noquote() it would be quoted and
    // escaped a second time.
    qCDebug(lcSqlTable).noquote() << "[QSqlDatabase::open] Error:"
                                  << errorText(db.lastError(), password);
    return false;
}

// Words that SQLite or MariaDB read as part of the statement rather than as a name.
const QSet<QString>& reservedWords()
{
    // Built once, on the first call. Entries must be in upper case, since isPlainIdentifier looks
    // up the upper-cased name; a lower-case entry would never match.
    static const QSet<QString> words = [] {
        static const char* const list[] = { "ABORT", "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE",
            "AND", "AS", "ASC", "ASENSITIVE", "ATTACH", "AUTOINCREMENT", "BEFORE", "BEGIN",
            "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CAST",
            "CHANGE", "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN", "COMMIT", "CONDITION",
            "CONFLICT", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT",
            "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
            "CURSOR", "DATABASE", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE",
            "DAY_SECOND", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED",
            "DELAYED", "DELETE", "DELETE_DOMAIN_ID", "DESC", "DESCRIBE", "DETACH", "DETERMINISTIC",
            "DISTINCT", "DISTINCTROW", "DIV", "DO_DOMAIN_IDS", "DOUBLE", "DROP", "DUAL", "EACH",
            "ELSE", "ELSEIF", "ENCLOSED", "END", "ESCAPE", "ESCAPED", "EXCEPT", "EXCLUSIVE",
            "EXISTS", "EXIT", "EXPLAIN", "FAIL", "FALSE", "FETCH", "FILTER", "FLOAT", "FLOAT4",
            "FLOAT8", "FOR", "FORCE", "FOREIGN", "FROM", "FULL", "FULLTEXT", "GENERAL", "GLOB",
            "GRANT", "GROUP", "GROUPS", "HAVING", "HIGH_PRIORITY", "HOUR_MICROSECOND",
            "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS", "IGNORE_SERVER_IDS",
            "IMMEDIATE", "IN", "INDEX", "INDEXED", "INFILE", "INITIALLY", "INNER", "INOUT",
            "INSENSITIVE", "INSERT", "INSTEAD", "INT", "INT1", "INT2", "INT3", "INT4", "INT8",
            "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISNULL", "ITERATE", "JOIN", "KEY",
            "KEYS", "KILL", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD",
            "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP",
            "LOW_PRIORITY", "MASTER_HEARTBEAT_PERIOD", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH",
            "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND",
            "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL",
            "NO_WRITE_TO_BINLOG", "NULL", "NULLS", "NUMERIC", "OF", "OFFSET", "ON", "OPTIMIZE",
            "OPTION", "OPTIONALLY", "OR", "ORDER", "OTHERS", "OUT", "OUTER", "OUTFILE", "OVER",
            "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION", "PLAN", "POSITION", "PRAGMA",
            "PRECISION", "PRIMARY", "PROCEDURE", "PURGE", "QUERY", "RAISE", "RANGE", "READ",
            "READS", "READ_WRITE", "REAL", "RECURSIVE", "REF_SYSTEM_ID", "REFERENCES", "REGEXP",
            "REINDEX", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL", "RESTRICT",
            "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROLLBACK", "ROW", "ROWS",
            "SAVEPOINT", "SCHEMA", "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE",
            "SEPARATOR", "SET", "SHOW", "SIGNAL", "SLOW", "SMALLINT", "SPATIAL", "SPECIFIC", "SQL",
            "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS",
            "SQL_SMALL_RESULT", "SSL", "STARTING", "STATS_AUTO_RECALC", "STATS_PERSISTENT",
            "STATS_SAMPLE_PAGES", "STRAIGHT_JOIN", "TABLE", "TEMP", "TEMPORARY", "TERMINATED",
            "THEN", "TIES", "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRANSACTION",
            "TRIGGER", "TRUE", "UNBOUNDED", "UNDO", "UNION", "UNIQUE", "UNLOCK", "UNSIGNED",
            "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP", "VACUUM",
            "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "VIEW", "VIRTUAL", "WHEN",
            "WHERE", "WHILE", "WINDOW", "WITH", "WITHOUT", "WRITE", "XOR", "YEAR_MONTH",
            "ZEROFILL" };
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QLatin1String(word));
        return set;
    }();
    return words;
}

// Words that PostgreSQL reserves beyond those above.
const QSet<QString>& postgreSqlReservedWords()
{
    // Consulted for PostgreSQL only: "user" is quoted there and stays plain elsewhere. A word in
    // both sets, such as NATURAL, does no harm, since one match is enough to have the name quoted.
    static const QSet<QString> words = [] {
        static const char* const list[] = { "ANALYSE", "ARRAY", "ASYMMETRIC", "AUTHORIZATION",
            "CONCURRENTLY", "CURRENT_CATALOG", "CURRENT_SCHEMA", "DO", "FREEZE", "ILIKE", "LATERAL",
            "NATURAL", "ONLY", "OVERLAPS", "PLACING", "SESSION_USER", "SIMILAR", "SOME",
            "SYMMETRIC", "SYSTEM_USER", "TABLESAMPLE", "USER", "VARIADIC", "VERBOSE" };
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QLatin1String(word));
        return set;
    }();
    return words;
}

// PostgreSQL folds a name without quotes to lower case: only a lower-case name is plain there.
bool isPlainIdentifier(const QString& name, QSqlDriver::DbmsType dbms)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression lowerCase(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const bool postgreSql = dbms == QSqlDriver::PostgreSQL;
    // "Id" stays plain on SQLite but is quoted on PostgreSQL, which keeps its capital letter. An
    // empty name, or one that starts with a digit or contains a space or dot, is not plain on any
    // driver.
    if (!(postgreSql ? lowerCase : plain).match(name).hasMatch())
        return false;
    // Reserved words count in any letter case: "order" is looked up as "ORDER" and so gets quoted.
    const QString upper = name.toUpper();
    return !reservedWords().contains(upper)
        && !(postgreSql && postgreSqlReservedWords().contains(upper));
}

// Standard quoting: the quote character doubled inside, the whole name in quotes.
QString quotedWith(const QString& name, QChar quote)
{
    QString inner = name;
    // The inner quotes are doubled before the outer ones are added, or those would be doubled too.
    // With the double quote, a"b becomes "a""b".
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

QSqlDriver::DbmsType dbmsOf(const QString& connectionName)
{
    // Asking QSqlDatabase for an unregistered name would print a warning. Such a name gives
    // UnknownDbms, for which identifier uses double quotes and the rules that are not
    // PostgreSQL's.
    if (!QSqlDatabase::contains(connectionName))
        return QSqlDriver::UnknownDbms;
    // The false keeps this lookup from opening a closed connection; only its driver is wanted.
    const QSqlDriver* driver = QSqlDatabase::database(connectionName, false).driver();
    return driver ? driver->dbmsType() : QSqlDriver::UnknownDbms;
}

} // namespace

void SQLDatabase::readTranslations(const QString& file, Translations* translations)
{
    if (!translations)
        return;
    QZiConfig config(file, QIODevice::ReadOnly, QZiConfig::TextFile);
    // A file that cannot be opened leaves the map as it was.
    if (!config.isOpen())
        return;
    // insert() replaces an existing entry, so when several files are read into one map, the order
    // of the calls decides which text is kept. The leaf's comment becomes the tooltip.
    for (const QZiConfigEntry* leaf : config.leaves())
        translations->insert(leaf->name(), qMakePair(leaf->value(), leaf->comment()));
    config.close();
}

ColumnProperties::RelationValues SQLDatabase::getColumnValues(
    const QString& table, const QString& key, const QString& display, const QString& connectionName)
{
    ColumnProperties::RelationValues values;
    // Keys are turned into text here, while the display value already comes as text from the
    // loader.
    for (const SQLRelationLoader::Row& row :
        SQLRelationLoader::rows(table, key, display, connectionName))
        values.append({ row.first.toString(), row.second });
    return values;
}

QVariant SQLDatabase::exactValue(const QSqlField& field, const QVariant& value)
{
    const int type = field.metaType().id();
    // MySQL's DECIMAL and NEWDECIMAL field types and PostgreSQL's NUMERIC (type oid 1700) hold
    // exact decimal numbers.
    const bool decimal = field.typeID() == 0 || field.typeID() == 246 || field.typeID() == 1700;
    // Only text from a floating field that is not a decimal goes on to be converted. A DECIMAL
    // "1.10" stays as it is, where a double would lose the last zero.
    if ((type != QMetaType::Double && type != QMetaType::Float) || decimal
        || value.typeId() != QMetaType::QString)
        return value;
    bool ok = false;
    // The C locale reads "0.5" the same way whatever the user's decimal separator is. Text that is
    // no number, the empty text included, is returned unchanged.
    const double number = QLocale::c().toDouble(value.toString(), &ok);
    return ok ? QVariant(number) : value;
}

// Expects the bare name: one that already has quotes around it is not plain and would be quoted
// again, its own quotes doubled.
QString SQLDatabase::identifier(const QString& name, const QString& connectionName)
{
    const QSqlDriver::DbmsType dbms = dbmsOf(connectionName);
    if (isPlainIdentifier(name, dbms))
        return name;
    // One name, quoted whole: the drivers' escapeIdentifier splits a name at its dots into
    // database (or schema) and table, which would address another database's table. It also
    // passes a name through that already starts or ends like a quoted one.
    return quotedWith(name, dbms == QSqlDriver::MySqlServer ? QLatin1Char('`') : QLatin1Char('"'));
}

bool SQLDatabase::hasTable(const QSqlDatabase& db, const QString& table)
{
    // An empty name is answered without asking the driver for its list of tables.
    return !table.isEmpty() && db.tables(QSql::Tables).contains(table, Qt::CaseInsensitive);
}

bool SQLDatabase::connectToDatabase(const QString& configFile, const QString& connectionName)
{
    // Declared outside the block because the result is needed after config and the handles inside
    // openFromConfig are gone.
    bool opened = false;
    {
        QZiConfig config(configFile, QIODevice::ReadOnly, QZiConfig::TextFile);
        if (config.isOpen()) {
            opened = openFromConfig(config, connectionName);
            config.close();
        }
    }
    // Only now is no handle of the connection left, so that it can really be removed.
    if (!opened)
        QSqlDatabase::removeDatabase(connectionName);
    return opened;
}

// db is a handle: the copy refers to the same connection, so the script's transaction is the
// caller's to roll back after a failure.
bool SQLDatabase::executeScript(
    const QString& script, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return SQLScript::run(script, db, ignoreErrors, fixAutoIncrement);
}

bool SQLDatabase::executeScriptFile(
    const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    // The name is passed on as given; _dir is not added at this point.
    return SQLScript::runFile(file, db, ignoreErrors, fixAutoIncrement);
}

QString SQLDatabase::preprocessScript(const QString& script)
{
    // No dialect is passed, so the default of removeComments decides what counts as a comment,
    // whatever connection the script is meant for.
    return SQLScript::removeComments(script);
}
