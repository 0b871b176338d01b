/*
 * Checks that SQLTableWidget::connectToDatabase turns a settings file into a registered, open
 * connection, or into nothing at all. Each data row takes the working settings of a test database,
 * removes or replaces some keys, writes the file and connects under a name of its own. Messages
 * written during the call are captured through a process-wide Qt handler and compared with the
 * row's expectation; the password must not appear in them. The port of the MariaDB server has to
 * be in the environment before the first connection, which initTestCase sees to.
 */
#include "sql_table_widget.h"
#include "test_database.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// A message handler is a plain function without an object, so the collected lines live here. They
// are shared by all collectors, so only one may exist at a time.
QStringList s_messages;
QtMessageHandler s_previousHandler = nullptr;

// Passes each message on as well, so QtTest's own handling and output are kept.
void collectMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    s_messages.append(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// Collects every message written while it lives, next to QtTest's own output.
class MessageCollector {
public:
    // Clears first, so lines from an earlier collector cannot leak into this one.
    MessageCollector()
    {
        s_messages.clear();
        s_previousHandler = qInstallMessageHandler(collectMessage);
    }
    // Puts the earlier handler back even when a failing QVERIFY leaves the test function early.
    ~MessageCollector() { qInstallMessageHandler(s_previousHandler); }
    // A copy's destructor would restore the handler while the first collector is still in use.
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;
    QStringList messages() const { return s_messages; }
};

const char* const wrongPassword = "wrong-Pa55word-7c1e";

} // namespace

class TestSQLConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectToDatabase_data();
    void connectToDatabase();
    void missingFileRegistersNothing();
};

void TestSQLConnection::initTestCase()
{
    // Without a "port" the client library falls back to its default port, which it takes from
    // MYSQL_TCP_PORT: so the private server can be reached through a file without a port.
    const QString port = TestDatabase::mariaDBSetting("PORT");
    // A failure here makes QtTest skip the other tests of the class.
    QVERIFY2(!port.isEmpty(), "ZI_TEST_MYSQL_PORT is not set: start the MariaDB test server");
    qputenv("MYSQL_TCP_PORT", port.toLatin1());
}

void TestSQLConnection::connectToDatabase_data()
{
    // omit lists keys to remove and replace holds key=value pairs. port is what the open
    // connection reports; rows that do not open carry 0, which is never compared.
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("omit");
    QTest::addColumn<QStringList>("replace");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");

    const int serverPort = TestDatabase::mariaDBSetting("PORT").toInt();
    const QString sqlite = QStringLiteral("QSQLITE");
    const QString mariadb = QStringLiteral("QMYSQL");
    const QString noMessage;
    const QString openError = QStringLiteral("[QSqlDatabase::open] Error:");

    // QSqlDatabase reports -1 while no port has been set.
    QTest::newRow("sqlite without port")
        << sqlite << QStringList() << QStringList() << true << -1 << noMessage;
    // The prefix is honoured: 0x10 is read as hexadecimal and gives 16.
    QTest::newRow("sqlite with hex port")
        << sqlite << QStringList() << QStringList({ "port=0x10" }) << true << 16 << noMessage;
    QTest::newRow("mariadb") << mariadb << QStringList() << QStringList() << true << serverPort
                             << noMessage;
    // Without a driver key the connection must still come up as QMYSQL.
    QTest::newRow("mariadb without driver")
        << mariadb << QStringList({ "driver" }) << QStringList() << true << serverPort << noMessage;
    QTest::newRow("mariadb without port")
        << mariadb << QStringList({ "port" }) << QStringList() << true << -1 << noMessage;
    // The value has a letter o in it. It is reported, but the connection opens anyway with the
    // port left unset, hence -1.
    QTest::newRow("mariadb port not a number")
        << mariadb << QStringList() << QStringList({ "port=33o6" }) << true << -1
        << QStringLiteral("[connectToDatabase] The port");
    QTest::newRow("mariadb bad password")
        << mariadb << QStringList() << QStringList({ QStringLiteral("password=") + wrongPassword })
        << false << 0 << openError;
    // The server's refusal quotes the login, so with both set to the same text the error itself
    // would carry the password.
    QTest::newRow("mariadb password as login")
        << mariadb << QStringList()
        << QStringList({ QStringLiteral("login=") + wrongPassword,
               QStringLiteral("password=") + wrongPassword })
        << false << 0 << openError;
    QTest::newRow("mariadb unknown database")
        << mariadb << QStringList() << QStringList({ "database=zi_no_such_database" }) << false << 0
        << openError;
    QTest::newRow("unknown driver")
        << sqlite << QStringList() << QStringList({ "driver=QNODRIVER" }) << false << 0
        << QStringLiteral("[QSqlDatabase::addDatabase] Error:");
}

void TestSQLConnection::connectToDatabase()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, omit);
    QFETCH(QStringList, replace);
    QFETCH(bool, opens);
    QFETCH(int, port);
    QFETCH(QString, message);

    TestDatabase test(driver);
    QVERIFY2(test.open(), qPrintable(test.error()));
    // Exists only in this database, so finding it later proves where the new connection leads.
    QVERIFY(QSqlQuery(test.db()).exec("CREATE TABLE marker (id INT)"));

    QMap<QString, QString> settings = test.connectionSettings();
    for (const QString& key : omit)
        settings.remove(key);
    // Splits at the first '=' only: "port=0x10" gives the key port and the value 0x10, and any
    // further '=' stays in the value.
    for (const QString& pair : replace)
        settings.insert(pair.section('=', 0, 0), pair.section('=', 1));
    const QString path = test.writeConnectionFile("connection.conf", settings);
    QVERIFY(!path.isEmpty());

    const QString name = QStringLiteral("under_test_") + QTest::currentDataTag();
    bool result = false;
    QStringList messages;
    {
        // The inner block limits collecting to the call under test; messages from the setup or the
        // later checks do not count.
        const MessageCollector collector;
        result = SQLTableWidget::connectToDatabase(path, name);
        messages = collector.messages();
    }
    QCOMPARE(result, opens);
    // A failed attempt must not leave its name registered.
    QCOMPARE(QSqlDatabase::contains(name), opens);
    // Read after the replacements, so it is the password really written to the file. An empty one
    // is not searched for, since every string contains the empty string.
    const QString password = settings.value("password");
    for (const QString& line : messages)
        QVERIFY2(password.isEmpty() || !line.contains(password), "the password was written out");
    if (message.isEmpty())
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    else
        QVERIFY2(messages.join('\n').contains(message), qPrintable(messages.join('\n')));
    if (!opens)
        return;

    {
        // Passing false keeps database() from opening the connection itself, which would hide one
        // left closed. The block ends before removeDatabase because Qt warns about a connection
        // still in use while a QSqlDatabase copy exists.
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        QVERIFY(db.isOpen());
        QCOMPARE(db.driverName(), driver);
        QCOMPARE(db.port(), port);
        // The connection reaches the test's own database.
        QVERIFY(QSqlQuery(db).exec("SELECT COUNT(*) FROM marker"));
    }
    QSqlDatabase::removeDatabase(name);
}

void TestSQLConnection::missingFileRegistersNothing()
{
    QTemporaryDir dir;
    const MessageCollector collector;
    // A missing file is reported by the return value alone: no connection and no message.
    QVERIFY(!SQLTableWidget::connectToDatabase(dir.filePath("absent.conf"), "absent"));
    QVERIFY(!QSqlDatabase::contains("absent"));
    QVERIFY2(collector.messages().isEmpty(), qPrintable(collector.messages().join('\n')));
}

QTEST_MAIN(TestSQLConnection)
#include "tst_sql_connection.moc"
