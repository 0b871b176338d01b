#include "sql_table_widget.h"

#include "qstring2int.h"
#include "qzi_config.h"
#include "sql_script.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

QString SQLTableWidget::_dir;

namespace {

int portFromText(const QString& text)
{
    bool ok = false;
    const int port = QString2int(text, &ok);
    if (ok)
        return port;
    qDebug() << "[connectToDatabase] The port" << text << "is not a number: the driver's default"
             << "port is used";
    return -1;
}

// The error in Qt's debug form, with every occurrence of the password blotted out: a driver
// must not be able to put it into our debug output.
QString errorText(const QSqlError& error, const QString& password)
{
    QString text;
    QDebug(&text) << error;
    if (!password.isEmpty())
        text.replace(password, QLatin1String("****"));
    return text;
}

bool openFromConfig(const QZiConfig& config, const QString& connectionName)
{
    const QString driver = config.getValue(QStringLiteral("driver"), "QMYSQL").value();
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    if (!db.isValid()) {
        qDebug() << "[QSqlDatabase::addDatabase] Error:" << db.lastError();
        return false;
    }
    db.setHostName(config.getValue(QStringLiteral("host")).value());
    db.setPort(portFromText(config.getValue(QStringLiteral("port"), "-1").value()));
    db.setDatabaseName(config.getValue(QStringLiteral("database")).value());
    const QString password = config.getValue(QStringLiteral("password")).value();
    const QString login = config.getValue(QStringLiteral("login")).value();
    if (db.open(login, password))
        return true;
    qDebug().noquote() << "[QSqlDatabase::open] Error:" << errorText(db.lastError(), password);
    return false;
}

} // namespace

SQLTableWidget::SQLTableWidget(QWidget* parent)
    : QWidget(parent)
    , connectionName(QLatin1String(QSqlDatabase::defaultConnection))
{
}

SQLTableWidget::~SQLTableWidget() = default;

void SQLTableWidget::setTableName(QString t) { tableName = t; }

void SQLTableWidget::setConnectionName(QString conn_name) { connectionName = conn_name; }

QString SQLTableWidget::getColumnType(const QString& table, const QString& column) const
{
    const QSqlRecord record = QSqlDatabase::database(connectionName, true).record(table);
    // QSqlRecord::indexOf ignores letter case; the column must match exactly.
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i) == column)
            return ColumnProperties::fieldTypeName(record.field(i));
    }
    return QString();
}

QStringList SQLTableWidget::getTableColumns(const QString& table) const
{
    const QSqlRecord record = QSqlDatabase::database(connectionName, true).record(table);
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

ColumnProperties::RelationValues SQLTableWidget::getColumnValues(
    const QString& table, const QString& key, const QString& display, const QString& connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, true);
    if (!db.isOpen())
        return {};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1.%2,%1.%3 FROM %1;").arg(table, key, display);
    if (!query.exec(select))
        return {};
    ColumnProperties::RelationValues values;
    while (query.next())
        values.append({ query.value(0).toString(), query.value(1).toString() });
    return values;
}

bool SQLTableWidget::connectToDatabase(const QString& configFile, const QString& connectionName)
{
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

bool SQLTableWidget::executeScript(
    const QString& script, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return SQLScript::run(script, db, ignoreErrors, fixAutoIncrement);
}

bool SQLTableWidget::executeScriptFile(
    const QString& file, QSqlDatabase db, bool ignoreErrors, bool fixAutoIncrement)
{
    return SQLScript::runFile(file, db, ignoreErrors, fixAutoIncrement);
}

QString SQLTableWidget::preprocessScript(QString script)
{
    return SQLScript::removeComments(script);
}
