// Scripts larger than any buffer: a file is read a piece at a time, and each statement runs as
// soon as it is complete, so memory follows the longest statement, not the file.
#include "process_memory.h"
#include "sql_table_widget.h"
#include "test_database.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
#define ZI_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZI_TEST_ASAN 1
#endif
#endif

namespace {

// The literal of row i as the script writes it: with ';', a doubled quote and "--" in it;
// every thousandth one is long.
QByteArray literalText(int i)
{
    const int repeat = i % 1000 == 999 ? 4000 : 8;
    return QByteArray("row ") + QByteArray::number(i) + "; it''s -- text /* */ "
        + QByteArray(repeat * 12, char('a' + i % 26));
}

// One statement of the generated script, over three lines.
QByteArray insertStatement(int i)
{
    return "INSERT INTO big (id, v)\n  VALUES (" + QByteArray::number(i) + ",\n  '" + literalText(i)
        + "');\n";
}

} // namespace

class TestSQLScriptsLarge : public QObject {
    Q_OBJECT

private slots:
    void largeScriptLoadsInBoundedMemory();
    void copyRowsAcrossPieces();
};

void TestSQLScriptsLarge::largeScriptLoadsInBoundedMemory()
{
    TestDatabase test(QStringLiteral("QSQLITE"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    const QString path = test.filePath(QStringLiteral("big.sql"));
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);\n"
                 "CREATE TABLE seen (n INTEGER);\nINSERT INTO seen VALUES (0);\n"
                 "CREATE TRIGGER counted AFTER INSERT ON big BEGIN\n"
                 "  UPDATE seen SET n = n + CASE WHEN new.id % 2 = 0 THEN 1 ELSE 0 END;\nEND;\n");
    const qint64 targetSize = 200ll << 20;
    int rows = 0;
    qint64 textLength = 0;
    while (script.size() < targetSize) {
        const QByteArray statement = insertStatement(rows);
        QVERIFY(script.write(statement) == statement.size());
        // As stored, the doubled quote is one.
        textLength += literalText(rows).size() - 1;
        ++rows;
    }
    script.close();

    const qint64 before = ProcessMemory::statusKilobytes("VmRSS");
    QVERIFY2(before > 0 && ProcessMemory::resetPeak(), "no /proc/self/status or clear_refs");
    QVERIFY(SQLTableWidget::executeScriptFile(path, test.db()));
    const qint64 peak = ProcessMemory::statusKilobytes("VmHWM");

    QSqlQuery query(test.db());
    QVERIFY(query.exec("SELECT COUNT(*), SUM(LENGTH(v)), (SELECT n FROM seen) FROM big"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), rows);
    QCOMPARE(query.value(1).toLongLong(), textLength);
    QCOMPARE(query.value(2).toInt(), (rows + 1) / 2);
    QVERIFY(query.exec("SELECT v FROM big WHERE id = 999"));
    QVERIFY(query.next());
    QVERIFY(query.value(0).toString().startsWith("row 999; it's -- text /* */ lll"));

#ifdef ZI_TEST_ASAN
    QSKIP("AddressSanitizer keeps freed memory in quarantine: the peak says nothing here");
#endif
    const qint64 growthMB = (peak - before) / 1024;
    qInfo("a %lld MB script of %d statements: peak memory %lld MB above the host's",
        qint64(QFileInfo(path).size() >> 20), rows, growthMB);
    QVERIFY2(growthMB < 100, qPrintable(QStringLiteral("peak grew by %1 MB").arg(growthMB)));
}

// A COPY block much longer than the pieces a file is read in, on PostgreSQL: no row is lost
// or cut where a piece ends.
void TestSQLScriptsLarge::copyRowsAcrossPieces()
{
    TestDatabase test(QStringLiteral("QPSQL"));
    QVERIFY2(test.open(), qPrintable(test.error()));
    const QString path = test.filePath(QStringLiteral("copy.sql"));
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("CREATE TABLE big (id integer PRIMARY KEY, v text, n numeric);\n"
                 "COPY big (id, v, n) FROM stdin;\n");
    const int rows = 300000;
    qint64 textLength = 0;
    for (int i = 0; i < rows; ++i) {
        const QByteArray v = i % 97 == 0
            ? QByteArray("\\N")
            : "r" + QByteArray::number(i) + "\\tx\\\\" + QByteArray(i % 50, 'z');
        if (i % 97 != 0)
            textLength += 1 + QByteArray::number(i).size() + 3 + i % 50;
        script.write(QByteArray::number(i) + '\t' + v + '\t' + QByteArray::number(i) + ".5\n");
    }
    script.write("\\.\nCREATE TABLE after_copy (a integer);\n");
    script.close();
    QVERIFY(QFileInfo(path).size() > 3 * (4 << 20));

    QVERIFY(SQLTableWidget::executeScriptFile(path, test.db()));
    QSqlQuery query(test.db());
    QVERIFY2(
        query.exec("SELECT count(*), count(v), sum(length(v)), sum(n)::text, max(id) FROM big"),
        qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), rows);
    QCOMPARE(query.value(1).toInt(), rows - (rows + 96) / 97);
    QCOMPARE(query.value(2).toLongLong(), textLength);
    QCOMPARE(query.value(3).toString(),
        QString::number(qint64(rows) * (rows - 1) / 2 + rows / 2) + QStringLiteral(".0"));
    QCOMPARE(query.value(4).toInt(), rows - 1);
    QVERIFY(test.db().tables().contains(QStringLiteral("after_copy")));
}

QTEST_MAIN(TestSQLScriptsLarge)
#include "tst_sql_scripts_large.moc"
