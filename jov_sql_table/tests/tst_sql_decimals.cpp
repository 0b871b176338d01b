#include "sql_filter_edit.h"
#include "sql_float_spin_box.h"
#include "sql_new_edit.h"
#include "sql_record_widget.h"
#include "sql_table_widget.h"
#include "sql_uni_edit.h"
#include "test_database.h"
#include "test_dialect.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// DECIMAL values travel through the table widget on both drivers: MariaDB holds every digit and
// the widget must keep them; SQLite holds the number as a double, and the widget must change
// nothing about it either.
class TestSqlDecimals : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> test;
    std::unique_ptr<SQLTableWidget> widget;

    QString run(const QString& statement) const
    {
        QSqlQuery query(test->db());
        return query.exec(TestDialect::statement(test->db(), statement))
            ? QString()
            : statement + ": " + query.lastError().text();
    }

    // The stored value as text, every digit the database holds.
    QString stored(int id) const
    {
        QSqlQuery query(test->db());
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query.exec(QStringLiteral("SELECT amount FROM prices WHERE id=%1").arg(id))
            || !query.next())
            return QStringLiteral("<no row %1>").arg(id);
        const QVariant value = query.value(0);
        return value.typeId() == QMetaType::Double ? SQLFloatSpinBox::shortestText(value.toDouble())
                                                   : value.toString();
    }

    // The database's own answer to amount=literal: the rows a filter for the literal must show.
    QList<int> idsEqualTo(const QString& literal) const
    {
        QList<int> ids;
        QSqlQuery query(test->db());
        if (query.exec(
                QStringLiteral("SELECT id FROM prices WHERE amount=%1 ORDER BY id").arg(literal))) {
            while (query.next())
                ids.append(query.value(0).toInt());
        }
        return ids;
    }

    QList<int> shownIds() const
    {
        QList<int> ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids.append(model()->index(row, 0).data().toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QSqlQueryModel* model() const
    {
        return qobject_cast<QSqlQueryModel*>(widget->tableView()->model());
    }
    QString shownText(int row, int column) const
    {
        const QModelIndex index = model()->index(row, column);
        auto* delegate = qobject_cast<QStyledItemDelegate*>(widget->tableView()->itemDelegate());
        return delegate->displayText(index.data(), QLocale::c());
    }
    int rowOf(int id) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->index(row, 0).data().toInt() == id)
                return row;
        }
        return -1;
    }

    // Opens the table widget on table, shown, as a host would.
    void showTable(const QString& table)
    {
        widget = std::make_unique<SQLTableWidget>();
        widget->setConnectionName(test->connectionName());
        widget->resize(800, 400);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        widget->setTableName(table);
        QCOMPARE(widget->findChild<QStackedWidget*>()->currentIndex(), 1);
    }

    // Opens the cell's editor, types text (nothing when empty) and commits with Return.
    void editCell(int id, const QString& text)
    {
        const int row = rowOf(id);
        QVERIFY(row >= 0);
        QTableView* view = widget->tableView();
        view->edit(model()->index(row, 1));
        auto* spin = view->viewport()->findChild<SQLFloatSpinBox*>();
        QVERIFY2(spin, "a floating cell is edited with the exact spin box");
        QCOMPARE(spin->text(), stored(id));
        if (!text.isEmpty()) {
            spin->selectAll();
            QTest::keyClicks(spin, text);
        }
        QTest::keyClick(spin, Qt::Key_Return);
        QTRY_VERIFY(!view->viewport()->findChild<SQLFloatSpinBox*>());
        // The table is read again once the editor has closed.
        QTest::qWait(20);
    }

private slots:
    void init()
    {
        QFETCH(QString, driverName);
        test = std::make_unique<TestDatabase>(driverName);
        QVERIFY2(test->open(), qPrintable(test->error()));
        const QString key = TestDialect::keyType(test->db());
        const QString failed
            = run("CREATE TABLE prices (id " + key + ", amount DECIMAL(26,6), rate DOUBLE)");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void cleanup()
    {
        widget.reset();
        test.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<QString>("literal");
        // Differs from literal beyond a double's digits (or in its last decimal).
        QTest::addColumn<QString>("neighbour");
        const QList<QPair<const char*, const char*>> values = {
            { "123456789012345.123456", "123456789012345.123457" },
            { "-0.000001", "-0.000002" },
            { "99999999999999999999.999999", "99999999999999999999.999998" },
        };
        for (const QString& driver : TestDatabase::drivers()) {
            for (const auto& [literal, neighbour] : values)
                QTest::newRow(qPrintable(driver + " " + literal)) << driver << literal << neighbour;
        }
    }

    void roundTrip()
    {
        QFETCH(QString, literal);
        QFETCH(QString, neighbour);
        QString failed
            = run("INSERT INTO prices VALUES (1," + literal + ",0.1),(2," + neighbour + ",0.1)");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(TestDialect::followInsertedKeys(test->db()));
        if (test->isMariaDB())
            QCOMPARE(stored(1), literal);
        const QString before = stored(1);

        widget = std::make_unique<SQLTableWidget>();
        widget->setConnectionName(test->connectionName());
        widget->resize(800, 400);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        widget->setTableName(QStringLiteral("prices"));
        QCOMPARE(widget->findChild<QStackedWidget*>()->currentIndex(), 1);

        // Shown with every digit the database holds; doubles stay doubles.
        QCOMPARE(shownText(rowOf(1), 1), before);
        QCOMPARE(model()->index(rowOf(1), 2).data().typeId(), QMetaType::Double);
        QCOMPARE(shownText(rowOf(1), 2), QStringLiteral("0.1"));

        // The filter finds exactly the rows the database calls equal to the literal.
        SQLFilterEdit* filter = widget->findChildren<SQLFilterEdit*>().at(1);
        filter->findChild<QComboBox*>()->setCurrentIndex(1); // "="
        filter->findChild<SQLUniEdit*>()->setValue(literal);
        QCOMPARE(shownIds(), idsEqualTo(literal));
        if (test->isMariaDB())
            QCOMPARE(shownIds(), QList<int>({ 1 }));
        filter->clear();
        QCOMPARE(shownIds(), QList<int>({ 1, 2 }));

        // An edit committed unchanged writes the value back as it was; a typed one exactly.
        CHECKED(editCell(1, QString()));
        QCOMPARE(stored(1), before);
        CHECKED(editCell(2, literal));
        QCOMPARE(idsEqualTo(literal).contains(2), true);
        if (test->isMariaDB())
            QCOMPARE(stored(2), literal);

        // A value typed into the new-record line is inserted with every digit.
        SQLNewEdit* amount = widget->findChildren<SQLNewEdit*>().at(1);
        QLineEdit* line = amount->valueEdit()->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, neighbour);
        QTest::mouseClick(
            widget->findChild<QToolButton*>(QStringLiteral("buttonAdd")), Qt::LeftButton);
        QSqlQuery added(test->db());
        QVERIFY(added.exec(QStringLiteral("SELECT MAX(id) FROM prices")) && added.next());
        const int id = added.value(0).toInt();
        QCOMPARE(id, 3);
        QVERIFY(idsEqualTo(neighbour).contains(id));
        if (test->isMariaDB())
            QCOMPARE(stored(id), neighbour);
    }

    void relatedDecimalDisplay_data()
    {
        QTest::addColumn<QString>("driverName");
        for (const QString& driver : TestDatabase::drivers())
            QTest::newRow(qPrintable(driver)) << driver;
    }

    // A relation shown by a DECIMAL column: the cell's editor must find the row the cell shows,
    // or committing it links the first row of the related table.
    void relatedDecimalDisplay()
    {
        const QString failed = run("INSERT INTO prices VALUES (1,123456789012345.123456,0),"
                                   "(2,123456789012345.123457,0),(3,-0.000001,0)");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(run("CREATE TABLE boxes (id INTEGER PRIMARY KEY, price_id INTEGER)").isEmpty());
        QVERIFY(run("INSERT INTO boxes VALUES (1,2),(2,3)").isEmpty());
        widget = std::make_unique<SQLTableWidget>();
        widget->setConnectionName(test->connectionName());
        widget->resize(800, 400);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        widget->setTableName(QStringLiteral("boxes"));
        QVERIFY(widget->addRelation(QStringLiteral("price_id"), QStringLiteral("prices"),
            QStringLiteral("id"), QStringLiteral("amount")));
        if (test->isMariaDB())
            QCOMPARE(shownText(rowOf(1), 1), QStringLiteral("123456789012345.123457"));

        // SQLite holds prices 1 and 2 as one double: no text tells them apart there.
        const QList<int> boxes = test->isMariaDB() ? QList<int>({ 1, 2 }) : QList<int>({ 2 });
        for (const int box : boxes) {
            QTableView* view = widget->tableView();
            view->edit(model()->index(rowOf(box), 1));
            auto* editor = view->viewport()->findChild<QComboBox*>();
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!view->viewport()->findChild<QComboBox*>());
            QTest::qWait(20);
        }
        QCOMPARE(TestDatabase::column(test->db(), "SELECT price_id FROM boxes ORDER BY id"),
            QStringList({ "2", "3" }));
    }

    void relationListsShowDecimalsAsCells_data()
    {
        QTest::addColumn<QString>("driverName");
        for (const QString& driver : TestDatabase::drivers())
            QTest::newRow(qPrintable(driver)) << driver;
    }

    // The relation lists of both widgets show a DECIMAL display column as the table's cells show
    // it: every digit on MariaDB, the text of the double it holds on SQLite.
    void relationListsShowDecimalsAsCells()
    {
        const QStringList literals
            = { "123456789012345.123456", "-0.000001", "99999999999999999999.999999" };
        QString failed = run("INSERT INTO prices VALUES (1," + literals.at(0) + ",0),(2,"
            + literals.at(1) + ",0),(3," + literals.at(2) + ",0)");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        CHECKED(showTable(QStringLiteral("prices")));
        QStringList cells;
        for (int id = 1; id <= literals.size(); ++id)
            cells.append(shownText(rowOf(id), 1));
        if (test->isMariaDB())
            QCOMPARE(cells, literals);

        QStringList tableList;
        for (const auto& row : SQLTableWidget::getColumnValues(QStringLiteral("prices"),
                 QStringLiteral("id"), QStringLiteral("amount"), test->connectionName()))
            tableList.append(row.second);
        QCOMPARE(tableList, cells);

        SQLRecordWidget form;
        form.setConnectionName(test->connectionName());
        form.addRelation(QStringLiteral("price_id"), QStringLiteral("prices"), QStringLiteral("id"),
            QStringLiteral("amount"));
        form.updateRelations();
        QStringList formList;
        for (const SQLRecordWidget::RelationValue& row :
            form.getRelationValues().value(QStringLiteral("price_id")))
            formList.append(row.second);
        QCOMPARE(formList, cells);

        // A record's combo box shows the text of its key's row.
        QVERIFY(run("CREATE TABLE boxes (id INTEGER PRIMARY KEY, price_id INTEGER)").isEmpty());
        QVERIFY(run("INSERT INTO boxes VALUES (1,3)").isEmpty());
        QSqlQuery box(test->db());
        QVERIFY(box.exec(QStringLiteral("SELECT * FROM boxes")) && box.next());
        form.setRecord(box.record());
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("price_id"));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), cells.at(2));
    }

    // Keys that differ beyond a double's digits; SQLite holds them as one double.
    void relationKeysKeepEveryDecimalDigit_data()
    {
        QTest::addColumn<QString>("driverName");
        QTest::newRow("QMYSQL") << QStringLiteral("QMYSQL");
    }

    // A record from the table widget names its related row by a DECIMAL key: the record widget
    // shows that row and writes the key back with every digit.
    void relationKeysKeepEveryDecimalDigit()
    {
        const QString top = QStringLiteral("99999999999999999999.999999");
        const QString next = QStringLiteral("99999999999999999999.999998");
        QString failed = run("INSERT INTO prices VALUES (1," + top + ",0),(2," + next + ",0)");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        failed = run("CREATE TABLE boxes (id INTEGER PRIMARY KEY, amount DECIMAL(26,6))");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(run("INSERT INTO boxes VALUES (1," + next + ")").isEmpty());
        CHECKED(showTable(QStringLiteral("boxes")));
        widget->tableView()->setCurrentIndex(model()->index(rowOf(1), 0));

        SQLRecordWidget form;
        form.setConnectionName(test->connectionName());
        form.hideField(QStringLiteral("id"));
        form.addRelation(QStringLiteral("amount"), QStringLiteral("prices"),
            QStringLiteral("amount"), QStringLiteral("id"));
        form.updateRelations();
        form.setRecord(widget->currentRecord());
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("amount"));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("2"));

        combo->setCurrentIndex(combo->findText(QStringLiteral("1")));
        failed = run("UPDATE boxes SET " + form.getUpdateQuery() + " WHERE id=1");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QSqlQuery stored(test->db());
        stored.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(
            stored.exec(QStringLiteral("SELECT amount FROM boxes WHERE id=1")) && stored.next());
        QCOMPARE(stored.value(0).toString(), top);
    }
};

QTEST_MAIN(TestSqlDecimals)
#include "tst_sql_decimals.moc"
