/*
 * Drives the window with mouse clicks on a real database and checks both what the widgets show and
 * what the tables then hold. Each test runs once for every driver that TestDatabase lists. Stored
 * values are read by separate queries, not through the window, so a form that merely looks right
 * does not pass. The tests count on the sample rows: items 1 to 3, and the owners Ann, Bob and
 * Cid.
 */
#include "master_detail_window.h"
#include "sample_database.h"
#include "sql_record_widget.h"
#include "sql_table_widget.h"
#include "test_database.h"

#include <jov_widgets/string_list_edit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <memory>

class TestMasterDetailWindow : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so it is destroyed after it: the window works on this database's
    // connection.
    std::unique_ptr<TestDatabase> test;
    std::unique_ptr<MasterDetailWindow> window;

    // Reads driverName from the current data row, so a test that calls this needs a matching _data
    // function.
    void openWindow()
    {
        QFETCH(QString, driverName);
        test = std::make_unique<TestDatabase>(driverName);
        QVERIFY2(test->open(), qPrintable(test->error()));
        QString error;
        QVERIFY2(SampleDatabase::createTables(test->db(), &error), qPrintable(error));
        window = std::make_unique<MasterDetailWindow>(test->connectionName());
        window->show();
        // Clicks are aimed at cell positions, so the window must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Clicks the name cell of the table row that shows the item.
    void clickItem(int id)
    {
        QTableView* view = window->table()->tableView();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toInt() == id) {
                // Column 0 holds the key and column 1 the name, in the order of the table's
                // columns.
                const QRect cell = view->visualRect(model->index(row, 1));
                // The click goes to the viewport, which receives an item view's mouse events and
                // whose coordinates visualRect uses.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        }
        QFAIL("the table shows no such item");
    }

    // The form's editors carry the column's name as their object name. The result is null when the
    // name or the widget type does not match.
    template <typename T> T* editor(const char* name) const
    {
        return window->form()->findChild<T*>(QString::fromLatin1(name));
    }

    QPushButton* button(const char* name) const
    {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // The key of the table's current row, or an invalid value without one.
    QVariant currentRowKey() const
    {
        const QModelIndex current = window->table()->tableView()->currentIndex();
        if (!current.isValid())
            return QVariant();
        return current.model()->index(current.row(), 0).data();
    }

    // Reads one column of one item directly from the database. The column name goes into the text
    // because only values can be bound.
    QVariant stored(const QString& column, const QVariant& id) const
    {
        QSqlQuery query(test->db());
        query.prepare(QStringLiteral("SELECT %1 FROM items WHERE id = ?").arg(column));
        query.addBindValue(id);
        return query.exec() && query.next() ? query.value(0) : QVariant();
    }

private slots:
    // Qt Test calls this after every data row, also after a failed one. The window goes first,
    // while its connection still exists.
    void cleanup()
    {
        window.reset();
        test.reset();
    }

    // Qt Test pairs a test with its data by the _data suffix, so each new test here needs both
    // declarations.
    void clickShowsTheItem_data() { addDriverRows(); }
    void clickShowsTheItem();
    void saveWritesTheFormBack_data() { addDriverRows(); }
    void saveWritesTheFormBack();
    void newAddsTheForm_data() { addDriverRows(); }
    void newAddsTheForm();
    void clearEmptiesEveryField_data() { addDriverRows(); }
    void clearEmptiesEveryField();
    void formFailuresShow_data() { addDriverRows(); }
    void formFailuresShow();
    void connectionFileOpensAnyDriver_data() { addDriverRows(); }
    void connectionFileOpensAnyDriver();
    void refusedChangeIsReported_data() { addDriverRows(); }
    void refusedChangeIsReported();

private:
    // Not a slot, since Qt Test would run a private slot as a test of its own. Each driver gives a
    // data row with its name, which then shows in the test output.
    static void addDriverRows()
    {
        QTest::addColumn<QString>("driverName");
        for (const QString& name : TestDatabase::drivers())
            QTest::newRow(qPrintable(name)) << name;
    }
};

void TestMasterDetailWindow::clickShowsTheItem()
{
    openWindow();
    // Before the first click there is no item to save, yet the form already has its fields.
    QVERIFY(!button("buttonSave")->isEnabled());
    QVERIFY(!window->form()->isEmpty());

    clickItem(2);

    QCOMPARE(window->currentKey().toInt(), 2);
    QVERIFY(button("buttonSave")->isEnabled());
    QCOMPARE(editor<QLineEdit>("name")->text(), QStringLiteral("Bracket"));
    // The amount needs seven digits before the point and three after it, so an editor with a
    // smaller range or fewer decimals would fail here.
    QCOMPARE(editor<QDoubleSpinBox>("amount")->value(), 1234567.125);
    QCOMPARE(editor<QComboBox>("owner")->currentText(), QStringLiteral("Bob"));
    QVERIFY(!editor<QCheckBox>("flag")->isChecked());
    const QAbstractItemModel* model = window->table()->tableView()->model();
    // Counting from 0, column 4 is flag, after id, name, note and amount; its heading comes from
    // the translation file.
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("in stock"));
    // The translation file names the labels.
    QStringList labels;
    for (QLabel* label : window->form()->findChildren<QLabel*>())
        labels.append(label->text());
    QVERIFY2(labels.contains(QStringLiteral("In stock:")), qPrintable(labels.join(',')));
}

void TestMasterDetailWindow::saveWritesTheFormBack()
{
    openWindow();
    clickItem(3);
    // A quote, a backslash and both placeholder forms, :x and ?, have to survive a statement that
    // is prepared with a bound key.
    const QString name = QStringLiteral("a'b \\ :x ?");
    editor<QLineEdit>("name")->setText(name);
    editor<QCheckBox>("flag")->setChecked(false);
    // The list is stored as one text joined by semicolons, which is checked below as x;y.
    editor<StringListEdit>("tags")->setItems({ "x", "y" });

    QTest::mouseClick(button("buttonSave"), Qt::LeftButton);

    QVERIFY2(
        window->statusText().contains(QStringLiteral("saved")), qPrintable(window->statusText()));
    QCOMPARE(stored(QStringLiteral("name"), 3).toString(), name);
    QCOMPARE(stored(QStringLiteral("flag"), 3).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("tags"), 3).toString(), QStringLiteral("x;y"));
    // Values the form showed rounded or could not show are written back as they were.
    QCOMPARE(stored(QStringLiteral("amount"), 3).toDouble(), 1e-7);
    QVERIFY(stored(QStringLiteral("owner"), 3).isNull());
    // Another item is unchanged, so the update was limited to the key.
    QCOMPARE(stored(QStringLiteral("name"), 2).toString(), QStringLiteral("Bracket"));
    // The table shows the saved row.
    const QAbstractItemModel* model = window->table()->tableView()->model();
    // The names are collected from all rows, so the check does not depend on where the saved row
    // stands.
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 1).data().toString());
    QVERIFY(names.contains(name));
    // ... and keeps it current.
    QCOMPARE(currentRowKey().toInt(), 3);
}

void TestMasterDetailWindow::newAddsTheForm()
{
    openWindow();
    clickItem(1);
    // Clearing after a click starts from a filled form, so values left over from item 1 would show
    // up in the new one.
    QTest::mouseClick(button("buttonClear"), Qt::LeftButton);
    QVERIFY(!button("buttonSave")->isEnabled());
    QVERIFY(!window->currentKey().isValid());
    editor<QLineEdit>("name")->setText(QStringLiteral("Nut"));
    editor<QDoubleSpinBox>("amount")->setValue(3);
    // Entries count from 0, so index 2 is the third owner, Cid, whose key 3 is expected below.
    editor<QComboBox>("owner")->setCurrentIndex(2);

    QTest::mouseClick(button("buttonNew"), Qt::LeftButton);

    // The three sample items and the new one.
    QCOMPARE(TestDatabase::column(test->db(), QStringLiteral("SELECT COUNT(*) FROM items")),
        QStringList { "4" });
    const QVariant id = window->currentKey();
    QVERIFY2(id.isValid(), qPrintable(window->statusText()));
    QCOMPARE(stored(QStringLiteral("name"), id).toString(), QStringLiteral("Nut"));
    QCOMPARE(stored(QStringLiteral("amount"), id).toDouble(), 3.0);
    QCOMPARE(stored(QStringLiteral("owner"), id).toInt(), 3);
    // Item 1 had a note, and none was typed after Clear, so the new item must hold NULL.
    QVERIFY(stored(QStringLiteral("note"), id).isNull());
    QVERIFY(button("buttonSave")->isEnabled());
    // The new row is the table's current row, as it is the form's.
    QCOMPARE(currentRowKey().toString(), id.toString());
}

void TestMasterDetailWindow::clearEmptiesEveryField()
{
    openWindow();
    clickItem(2);
    QCOMPARE(editor<QComboBox>("owner")->currentText(), QStringLiteral("Bob"));
    QTest::mouseClick(button("buttonClear"), Qt::LeftButton);
    QCOMPARE(editor<QLineEdit>("name")->text(), QString());
    QCOMPARE(editor<QDoubleSpinBox>("amount")->value(), 0.0);
    QVERIFY(!editor<QCheckBox>("flag")->isChecked());
    // A combo box reports -1 when nothing is chosen.
    QCOMPARE(editor<QComboBox>("owner")->currentIndex(), -1);
    // The table must lose its current row too, not just the highlighting.
    QVERIFY(!currentRowKey().isValid());

    // Bob, shown before, is not written into the new item.
    editor<QLineEdit>("name")->setText(QStringLiteral("Washer"));
    QTest::mouseClick(button("buttonNew"), Qt::LeftButton);
    const QVariant id = window->currentKey();
    QVERIFY2(id.isValid(), qPrintable(window->statusText()));
    QCOMPARE(stored(QStringLiteral("name"), id).toString(), QStringLiteral("Washer"));
    QVERIFY(stored(QStringLiteral("owner"), id).isNull());
    QVERIFY(stored(QStringLiteral("note"), id).isNull());
}

void TestMasterDetailWindow::formFailuresShow()
{
    openWindow();
    // Dropped only after the window has opened, so the form's first reading of the owners worked
    // and the one caused by the click fails. The items table is intact, so the item itself can
    // still be read.
    QVERIFY(QSqlQuery(test->db()).exec(QStringLiteral("DROP TABLE owners")));
    // The form reads its owners again for every item it shows.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[updateRelations\\]")));
    clickItem(1);
    QVERIFY2(window->statusText().contains(QStringLiteral("form failed")),
        qPrintable(window->statusText()));
}

// Opens the test database a second time through a connection file, under a name of its own, and
// shows a window on that connection.
void TestMasterDetailWindow::connectionFileOpensAnyDriver()
{
    QFETCH(QString, driverName);
    test = std::make_unique<TestDatabase>(driverName);
    QVERIFY2(test->open(), qPrintable(test->error()));
    const QString file
        = test->writeConnectionFile(QStringLiteral("items.conf"), test->connectionSettings());
    QVERIFY(!file.isEmpty());
    QString error;
    const QString name = QStringLiteral("from_file");
    QVERIFY2(SampleDatabase::openConnectionFile(file, name, &error), qPrintable(error));
    QCOMPARE(QSqlDatabase::database(name, false).driverName(), driverName);
    {
        // The inner block destroys this window before removeDatabase below, which must not be
        // called while the connection is still in use.
        MasterDetailWindow fromFile(name);
        fromFile.show();
        QCOMPARE(fromFile.table()->tableView()->model()->rowCount(), 3);
    }
    // A file that does not exist must give false, not an empty database.
    QVERIFY(!SampleDatabase::openConnectionFile(
        test->filePath(QStringLiteral("missing.conf")), QStringLiteral("missing"), &error));
    QSqlDatabase::removeDatabase(name);
}

void TestMasterDetailWindow::refusedChangeIsReported()
{
    openWindow();
    clickItem(1);
    // Renamed behind the window's back, so that the UPDATE meets a missing table.
    QVERIFY(QSqlQuery(test->db()).exec(QStringLiteral("ALTER TABLE items RENAME TO gone")));

    // An announced message that never arrives fails the test. The first is the tagged statement
    // and the second the driver's error, in the order in which run writes them.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[UPDATE\\]")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("QSqlError")));
    QTest::mouseClick(button("buttonSave"), Qt::LeftButton);

    QVERIFY2(
        window->statusText().contains(QStringLiteral("refused")), qPrintable(window->statusText()));
    // The refused item stays in the form under its key, so the user can try again.
    QCOMPARE(window->currentKey().toInt(), 1);
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below.
QTEST_MAIN(TestMasterDetailWindow)
#include "tst_master_detail_window.moc"
