/*
 * Checks QString2int() against a table of texts, covering signs, blanks, hex prefixes, the ends of
 * the int range and malformed input. convert() runs once for each row of convert_data() and
 * expects 0 together with a false flag wherever the text is rejected.
 */
#include "qstring2int.h"

#include <QtTest>

class TestQString2int : public QObject {
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
};

void TestQString2int::convert_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "3306" << true << 3306;
    QTest::newRow("minus one") << "-1" << true << -1;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("blanks around") << "  42\t" << true << 42;
    QTest::newRow("leading zero is decimal") << "08" << true << 8;
    QTest::newRow("hex") << "0x1F" << true << 31;
    QTest::newRow("hex capital prefix") << "0X1f" << true << 31;
    QTest::newRow("negative hex") << "-0x10" << true << -16;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negated
    // literal would have a wider type.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    // 0x80000000 is 2147483648, one above the int maximum; it must fail instead of wrapping to a
    // negative number.
    QTest::newRow("hex above int max") << "0x80000000" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("word") << "port" << false << 0;
    QTest::newRow("blank inside") << "12 34" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("double sign") << "--1" << false << 0;
    QTest::newRow("hex digit without prefix") << "1f" << false << 0;
    QTest::newRow("non-latin digit") << QString::fromUtf8("\u0663") << false << 0;
}

void TestQString2int::convert()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);

    // Starts as the opposite of the expected flag, so the comparison fails if the call leaves it
    // untouched.
    bool converted = !ok;
    QCOMPARE(QString2int(text, &converted), value);
    QCOMPARE(converted, ok);
    // The flag is optional, and the result must be the same without it.
    QCOMPARE(QString2int(text), value);
}

QTEST_APPLESS_MAIN(TestQString2int)
#include "tst_qstring2int.moc"
