/*
 * Drives the cell delegate directly, calling createEditor, setModelData and displayText on a model
 * with one row: a key, a related colour, a time and a date with time. Before each test init
 * rebuilds the column records, the map, the read-only flag and the model, and each test then
 * builds its own delegate from them. The delegate keeps working on that shared state, so rows it
 * reads appear in columns, and a flag changed later still takes effect. Only the relation test
 * opens a database.
 */
#include "sql_item_delegate.h"
#include "test_database.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>

#include <memory>

namespace {

// Only the column called id is a primary key; the columns are all optional.
ColumnProperties column(const QString& typeName, const QString& name)
{
    return ColumnProperties(
        QStringLiteral("albums"), typeName, name, QString(), false, name == "id", true);
}

} // namespace

// The delegate on its own, over a plain item model: which editor a cell gets, what it stores and
// how dates and times are shown.
class TestSqlItemDelegate : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> test;
    // The delegate refers to columns and readOnly rather than copying them, as the tests below
    // rely on. They therefore have to outlive any delegate built from them.
    QList<ColumnProperties> columns;
    QVector<int> columnMap;
    bool readOnly = false;
    QStandardItemModel model;

private slots:
    void init()
    {
        columns = { column(QStringLiteral("int"), QStringLiteral("id")),
            column(QStringLiteral("int"), QStringLiteral("colour")),
            column(QStringLiteral("qtime"), QStringLiteral("length")),
            column(QStringLiteral("qdatetime"), QStringLiteral("added")) };
        columns[1].relationTable = QStringLiteral("colours");
        columns[1].relationKey = QStringLiteral("id");
        columns[1].relationDisplay = QStringLiteral("label");
        columnMap = { 1, 2, 3 };
        readOnly = false;
        // clear also drops the rows and columns, so the size must be set again before setData: an
        // index outside the model is invalid and nothing would be stored.
        model.clear();
        model.setRowCount(1);
        model.setColumnCount(4);
        model.setData(model.index(0, 0), 1);
        // The related cell holds the label, as a joined query would show it, and not the key 2.
        model.setData(model.index(0, 1), QStringLiteral("green"));
        model.setData(model.index(0, 2), QTime(1, 2, 3));
        model.setData(model.index(0, 3), QDateTime(QDate(2024, 12, 24), QTime(18, 30, 0)));
    }

    void cleanup() { test.reset(); }

    void relationComboStoresKey_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : TestDatabase::drivers())
            QTest::newRow(qPrintable(driver)) << driver;
    }

    void relationComboStoresKey()
    {
        QFETCH(QString, driver);
        test = std::make_unique<TestDatabase>(driver);
        QVERIFY2(test->open(), qPrintable(test->error()));
        QSqlQuery query(test->db());
        QVERIFY(query.exec(
            QStringLiteral("CREATE TABLE colours (id INTEGER PRIMARY KEY, label VARCHAR(16))")));
        QVERIFY(query.exec(
            QStringLiteral("INSERT INTO colours VALUES (1,'red'),(2,'green'),(3,'blue')")));

        SQLItemDelegate delegate(columns, columnMap, readOnly, test->connectionName());
        QWidget parent;
        QStyleOptionViewItem option;
        option.rect = QRect(5, 6, 70, 20);
        // The editor has a parent and an owning pointer. It is declared after parent and so
        // destroyed first, which removes it from the parent's children and avoids a second
        // deletion.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(0, 1)));
        auto* box = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        // The box opens on the entry whose label equals the cell text, here the second of the
        // three rows read from the table.
        QCOMPARE(box->currentText(), QStringLiteral("green"));
        QCOMPARE(box->geometry(), option.rect);
        // The widget's own record now holds the rows just read.
        QCOMPARE(columns.at(1).relationValues.size(), 3);

        // Index 2 is blue with key 3. setModelData writes the key, not the label, since the key is
        // what the column stores.
        box->setCurrentIndex(2);
        delegate.setModelData(box, &model, model.index(0, 1));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("3"));
    }

    void numbersShowEveryDigit_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("seven digits, no exponent") << QVariant(1234567.0) << "1234567";
        QTest::newRow("two decimals") << QVariant(12345.67) << "12345.67";
        QTest::newRow("0.1") << QVariant(0.1) << "0.1";
        // 0.1 + 0.2 is not the double nearest to 0.3, and it takes 17 digits to tell the two
        // apart.
        QTest::newRow("17 digits") << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("negative") << QVariant(-2.5) << "-2.5";
        QTest::newRow("tiny") << QVariant(1e-300) << "1e-300";
        QTest::newRow("smallest denormal") << QVariant(5e-324) << "5e-324";
        QTest::newRow("large") << QVariant(1e20) << "1e+20";
        QTest::newRow("largest") << QVariant(1.7976931348623157e308) << "1.7976931348623157e+308";
        // The text must come from the float itself. Widened to a double first, 0.1f would show as
        // 0.10000000149011612.
        QTest::newRow("float 0.1") << QVariant(0.1f) << "0.1";
        QTest::newRow("float, eight digits") << QVariant(16777216.0f) << "16777216";
    }

    // Six significant digits would show a value other than the stored one; the texts are in the
    // C locale's form the editors show and SQL reads, whatever the view's locale.
    void numbersShowEveryDigit()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        SQLItemDelegate delegate(columns, columnMap, readOnly, QStringLiteral("none"));
        QCOMPARE(delegate.displayText(value, QLocale::c()), text);
        // German writes a decimal comma, so equal texts here show that the locale passed in has no
        // influence on numbers.
        QCOMPARE(delegate.displayText(value, QLocale(QLocale::German)), text);
        // The text is read back in the type of the value: "0.1" read as a double differs from 0.1f
        // widened to a double, though both floats are equal.
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(text.toDouble(), value.toDouble());
        else
            QCOMPARE(text.toFloat(), value.toFloat());
    }

    void dateTimeEditorsAndTexts()
    {
        SQLItemDelegate delegate(columns, columnMap, readOnly, QStringLiteral("none"));
        QWidget parent;
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> timeEditor(
            delegate.createEditor(&parent, option, model.index(0, 2)));
        auto* time = qobject_cast<QTimeEdit*>(timeEditor.get());
        QVERIFY(time);
        QCOMPARE(time->displayFormat(), QStringLiteral("hh:mm:ss"));

        std::unique_ptr<QWidget> dateTimeEditor(
            delegate.createEditor(&parent, option, model.index(0, 3)));
        auto* dateTime = qobject_cast<QDateTimeEdit*>(dateTimeEditor.get());
        QVERIFY(dateTime);
        QCOMPARE(dateTime->displayFormat(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        // The calendar popup is off by default in a QDateTimeEdit, so the delegate has to switch
        // it on.
        QVERIFY(dateTime->calendarPopup());

        const QLocale locale(QLocale::German);
        QCOMPARE(delegate.displayText(QTime(1, 2, 3), locale), QStringLiteral("01:02:03"));
        QCOMPARE(delegate.displayText(QDate(2024, 12, 24), locale), QStringLiteral("24.12.2024"));
        QCOMPARE(delegate.displayText(QDateTime(QDate(2024, 12, 24), QTime(18, 30, 0)), locale),
            QStringLiteral("24.12.2024 18:30:00"));
        QCOMPARE(delegate.displayText(QStringLiteral("text"), locale), QStringLiteral("text"));

        // Changed after the delegate was built: the flag is looked up on each createEditor call,
        // and no editor at all is returned while it is set.
        readOnly = true;
        QCOMPARE(delegate.createEditor(&parent, option, model.index(0, 2)), nullptr);
    }
};

QTEST_MAIN(TestSqlItemDelegate)
#include "tst_sql_item_delegate.moc"
