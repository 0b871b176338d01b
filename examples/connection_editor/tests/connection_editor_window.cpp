/*
 * Drives the connection editor window as a user would and checks the results in its widgets, its
 * models and the files on disk. The tests cover saving and loading in both file layouts, refusing
 * bad files, running a connection over real files, and the question about unsaved changes. Helper
 * objects answer message boxes from a timer, because a modal box blocks the test code that caused
 * it. Things that happen while a connection runs are waited for with a timeout.
 */
#include "connection_editor_window.h"
#include "connection_file.h"
#include "packet_monitor.h"

#include <q2zistring.h>
#include <ziqt_connection_edit.h>
#include <ziqt_connection_view.h>
#include <ziqt_device_item.h>
#include <ziqt_filter_item.h>
#include <ziqt_sender_item.h>

#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_pin_item.h>
#include <zim/ziconnection.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

namespace {

// Lays a bus whose two ends lie exactly on the scene positions of the named pins. Both pins must
// exist, since they are used unchecked, and the blocks should be in place before, as the points
// are computed once.
void link(
    ConnectionView* view, BlockItem* from, const char* fromPin, BlockItem* to, const char* toPin)
{
    auto* bus = new BlockBusItem(false);
    bus->setPoints(
        QPolygonF() << from->pinByText(fromPin)->scenePos() << to->pinByText(toPin)->scenePos());
    view->addItem(bus);
}

// Presses Ok on every message box that opens while the object lives, counting them.
class MessageBoxes : public QObject {
public:
    MessageBoxes()
    {
        // A modal box runs its own event loop inside the call under test. Timer events are still
        // delivered there, so the box can be closed from here.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
                box->accept();
            }
        });
        m_timer.start(10);
    }
    int shown = 0;

private:
    QTimer m_timer;
};

// Answers every message box that opens while the object lives with the given button.
class Answer : public QObject {
public:
    // The box must offer this button, since button() gives null for one it does not have.
    explicit Answer(QMessageBox::StandardButton button)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++asked;
                box->button(button)->click();
            }
        });
        m_timer.start(10);
    }
    int asked = 0;

private:
    QTimer m_timer;
};

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tableText(const QTableWidget* table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        // A cell without an item becomes an empty string, so the columns keep their places between
        // the " | " marks that the expected texts rely on.
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells.join(" | ");
    }
    return rows.join("\n");
}

} // namespace

// Qt Test runs the slots in the order of their declaration. Each builds its own windows, so none
// depends on what another left behind.
class TestConnectionEditorWindow : public QObject {
    Q_OBJECT
private slots:
    void savedTextOpensTheSameDiagram();
    void filesThatAreNotOursAreRefused_data();
    void filesThatAreNotOursAreRefused();
    void runningPassesDataAndShowsIt();
    void samplesOpenInBothLayouts();
    void unsavedChangesAreMarkedAndAskedFor();
};

void TestConnectionEditorWindow::savedTextOpensTheSameDiagram()
{
    QTemporaryDir dir;
    ConnectionEditorWindow window;
    window.editor()->setName("stored # with a hash");
    DeviceItem* gps = window.editor()->addDevice("gps", "/dev/gps|ro");
    auto* view = window.editor()->findChild<ConnectionView*>("blockView");
    FilterItem* lines = view->addFilter(" blank at both ends ");
    // Texts that the line syntax must escape to give them back.
    lines->addProperty(PropertyStorage::Property("footer", QString(), QString("\\r\\n"), 0));
    // A real newline followed by "b = c" would read as a property of its own if it were written
    // raw. The footer above holds backslashes and letters instead, not control characters.
    lines->addProperty(PropertyStorage::Property("header", QString(), QString("a\nb = c"), 0));
    // 0.1 has no exact binary form, so it comes back equal only if enough digits are written.
    lines->addProperty(PropertyStorage::Property("timeout", QString(), 0.1, 0));
    // Two letters outside ASCII, given as UTF-8 bytes, show whether the encoding survives the
    // file.
    SenderItem* poll = view->addSender(QString::fromUtf8("gr\xc3\xbc\xc3\x9f"));
    poll->addProperty(PropertyStorage::Property("frequency", QString(), 2.5, 0));
    // A negative position and a very small one test how coordinates are written.
    poll->setPos(-200.25, 1e-3);
    link(view, gps, "read", lines, "in");
    link(view, poll, "out", gps, "write");
    view->reconnectAll();
    // One bus is rerouted and the other gets two extra points behind its end, so the file has to
    // keep buses of different shapes.
    view->buses().first()->reroute();
    view->buses().last()->setPoints(
        view->buses().last()->points() << QPointF(5, 5) << QPointF(-5, 7));
    window.editor()->recreateConnection();
    const QString path = dir.filePath("gps.zicn");
    QVERIFY(window.save(path));
    QVERIFY(!window.isWindowModified());

    // The configuration text stands first, as programs that run it read it.
    const QString text = QString::fromUtf8(fileBytes(path));
    QVERIFY2(text.startsWith(window.editor()->configuration()), qPrintable(text));
    QVERIFY(text.contains("[block]\nkind = filter\n"));
    ConnectionFile::Contents contents;
    QString error;
    QVERIFY(ConnectionFile::read(path, &contents, &error));
    QVERIFY(!contents.binary);
    // Equality shows that the blank line and the comment between the parts were taken off again.
    // It needs a configuration that ends in a newline, since text() would add a missing one.
    QCOMPARE(contents.configuration, window.editor()->configuration());

    ConnectionEditorWindow other;
    QVERIFY(other.open(path));
    QCOMPARE(other.editor()->name(), QString("stored # with a hash"));
    QCOMPARE(other.editor()->model(), window.editor()->model());
    QCOMPARE(other.editor()->configuration(), window.editor()->configuration());
    QVERIFY(other.windowTitle().startsWith("gps.zicn"));
    const QString again = dir.filePath("again.zicn");
    QVERIFY(other.save(again));
    // Saving what was loaded gives the same bytes, so repeated loading and saving does not change
    // a file.
    QCOMPARE(fileBytes(again), fileBytes(path));
}

// The binary rows are made by damaging one well-formed file in a single place, so each reaches a
// different check in readBinary(). The text rows are written out whole.
void TestConnectionEditorWindow::filesThatAreNotOursAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray good;
    {
        QDataStream stream(&good, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        // In bytes: 0 to 3 the magic, 4 and 5 the version, 6 to 9 the blob's length, 10 to 13 the
        // blob, 14 to 17 the string's length and then 8 bytes of UTF-16, 26 in all.
        stream << quint32(0x5A49434E) << quint16(1) << QByteArray("blob") << QString("text");
    }
    // Has no magic, so it is read as text and fails for want of a diagram.
    QTest::newRow("empty") << QByteArray();
    // A configuration alone is refused too, although it is valid text.
    QTest::newRow("text") << QByteArray("[connection]\nname = x\n");
    // 23 bytes are left: the string announces 8 bytes and only 5 follow.
    QTest::newRow("cut") << good.left(good.size() - 3);
    // Every field reads well here; only the test for the end of the stream catches the extra byte.
    QTest::newRow("trailing bytes") << good + "x";
    QByteArray newer = good;
    // Byte 5 is the low byte of the big-endian version, so this makes it 2.
    newer[5] = char(2);
    QTest::newRow("newer version") << newer;
    // The header is kept and followed by a blob length of 0x7fffffff, about 2 GB, with no data
    // behind it. Reading must fail instead of believing the length.
    QByteArray forged = good.left(6);
    forged += QByteArray("\x7f\xff\xff\xff", 4);
    QTest::newRow("forged length") << forged;
    // ConnectionFile::read() accepts this row and those below, since it only looks for the
    // "[diagram]" line. They are refused later, when the window loads the diagram.
    QTest::newRow("diagram of an unknown kind")
        << QByteArray("[connection]\nname = x\n\n[diagram]\n[block]\nkind = robot\n");
    QTest::newRow("position of one number")
        << QByteArray("[diagram]\n[block]\nkind = device\nposition = 1\n");
    QTest::newRow("bus of one point") << QByteArray("[diagram]\n[bus]\npoints = 1 2\n");
    QTest::newRow("routed counts past the points")
        << QByteArray("[diagram]\n[bus]\npoints = 1 2, 3 4\nrouted = x 1\n");
    QTest::newRow("unknown section") << QByteArray("[diagram]\n[robot]\n");
    // The section lines are in order here; what is wrong is the last line, which has no "=".
    QTest::newRow("no section first") << QByteArray("[diagram]\n[block]\nkind = filter\nno line\n");
}

void TestConnectionEditorWindow::filesThatAreNotOursAreRefused()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.zicn");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out the buffered bytes before the window reads the file.
    file.close();

    ConnectionEditorWindow window;
    // Gives the editor something to lose, so that the comparison at the end means something.
    window.editor()->addDevice("kept", "/dev/kept");
    const QByteArray before = window.editor()->model();
    MessageBoxes boxes;
    QVERIFY(!window.open(path));
    // Exactly one box: the failure is told once, and the unsaved device brings no second question.
    QCOMPARE(boxes.shown, 1);
    QCOMPARE(window.editor()->model(), before);
}

// Runs a file through a filter into another file and follows the data in the output, the status
// table, the tooltips and the packet monitor. The order matters: the later counts build on the
// three lines written first.
void TestConnectionEditorWindow::runningPassesDataAndShowsIt()
{
    QTemporaryDir dir;
    const QString input = dir.filePath("input.txt");
    const QString output = dir.filePath("output.txt");
    QFile source(input);
    // Only creates the empty input file, so that the device can open it; the lines are appended
    // once the connection runs.
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();

    ConnectionEditorWindow window;
    window.show();
    ConnectionEdit* edit = window.editor();
    auto* view = edit->findChild<ConnectionView*>("blockView");
    DeviceItem* in = edit->addDevice("in", input + "|ro");
    DeviceItem* out = edit->addDevice("out", output + "|wo");
    FilterItem* lines = view->addFilter("lines");
    lines->addProperty(PropertyStorage::Property("mode", QString(), 2, 0));
    lines->addProperty(PropertyStorage::Property("footer", QString(), QString("\\n"), 0));
    // Watched for a minute of silence, so that they still count as connected when checked.
    for (BlockItem* block : { static_cast<BlockItem*>(in), static_cast<BlockItem*>(lines) })
        block->addProperty(PropertyStorage::Property("disconnectTimeout", QString(), 60000.0, 0));
    link(view, in, "read", lines, "in");
    link(view, lines, "out", out, "write");
    // A device that cannot open shows why on its block.
    DeviceItem* lost = edit->addDevice("lost", dir.filePath("no/such/folder/x.log") + "|wo");
    edit->recreateConnection();
    lines->setSelected(true); // the monitor shows the part selected when the run starts

    window.run();
    QVERIFY(window.running());
    // The diagram cannot be edited while its connection runs; after stop() it can again.
    QVERIFY(!edit->isEnabled());
    // The lines are written once both files are open: data read before the output file is
    // open has nowhere to go.
    for (const QString& path : { input, output }) {
        ZiIODevice* device = window.running()->device(Q2ZiString(path));
        QVERIFY(device);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOpen(), 5000);
    }
    QVERIFY(source.open(QIODevice::Append));
    source.write("one\ntwo\nthree\n");
    source.close();
    // "one\n" and "two\n" are 4 bytes each and "three\n" is 6, which makes 14.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(output).size(), qint64(14), 5000);
    auto* table = window.findChild<QTableWidget*>("tableStatus");
    // How many chunks the reads come in depends on timing, so any number will do. The packets are
    // cut at the line ends, so there must be three.
    QTRY_VERIFY_WITH_TIMEOUT(
        tableText(table).contains(
            QRegularExpression("lines \\| filter \\| data flowing \\| \\d+ chunks \\| 3 packets")),
        5000);
    QVERIFY2(tableText(table).contains("in | device " + input), qPrintable(tableText(table)));
    QVERIFY2(tableText(table).contains(QRegularExpression("out \\| device .* \\| 14 bytes \\|")),
        qPrintable(tableText(table)));
    QTRY_COMPARE(lines->toolTip(), QString("data flowing"));
    // The unopened device reports its error on its own block while the rest of the connection goes
    // on working.
    QTRY_VERIFY_WITH_TIMEOUT(lost->toolTip().startsWith("error: "), 5000);
    QVERIFY2(lost->toolTip().contains("No such file or directory"), qPrintable(lost->toolTip()));
    // With no new lines the state turns from flowing to silent. This happens well within the
    // minute set above, so the block is not yet taken for disconnected.
    QTRY_COMPARE_WITH_TIMEOUT(lines->toolTip(), QString("silent"), 5000);

    // The monitor: the packets of the selected part, paused, cleared, and never more than its
    // limit of rows however much comes.
    auto* monitor = window.findChild<PacketMonitor*>("packetMonitor");
    QTRY_COMPARE(monitor->table()->rowCount(), 3);
    // The line end belongs to the packet: "one\n" has size 4, ends in 0a in hex, and would show
    // its newline as a dot in the text column.
    QCOMPARE(monitor->table()->item(0, 1)->text(), QString("4"));
    QCOMPARE(monitor->table()->item(0, 2)->text(), QString("6f 6e 65 0a"));
    QCOMPARE(monitor->table()->item(2, 3)->text(), QString("three."));
    monitor->setPaused(true);
    QVERIFY(source.open(QIODevice::Append));
    // 700 packets are fewer than the tap's capacity of 1000, so all of them wait there during the
    // pause. With the first three they make the 703 in the status table.
    for (int i = 0; i < 700; ++i)
        source.write(QByteArray::number(i) + "\n");
    source.close();
    QTRY_VERIFY_WITH_TIMEOUT(tableText(table).contains("703 packets"), 5000);
    // Long enough for two polls at 100 ms, so a pause that did not work would show up as new rows.
    QTest::qWait(250);
    QCOMPARE(monitor->table()->rowCount(), 3);
    // Empties only the table. The 700 packets in the tap stay and appear when the pause ends.
    monitor->clear();
    QCOMPARE(monitor->table()->rowCount(), 0);
    monitor->setPaused(false);
    // Of the 700 packets the 200 oldest are removed, so the rows run from "200." to "699.".
    QTRY_COMPARE(monitor->table()->rowCount(), PacketMonitor::rowLimit);
    QCOMPARE(monitor->table()->item(PacketMonitor::rowLimit - 1, 3)->text(), QString("699."));

    window.stop();
    QVERIFY(!window.running());
    QVERIFY(edit->isEnabled());
    QFile result(output);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // The first line after the pause stands directly behind the first three: pausing the monitor
    // does not hold up the data itself.
    QVERIFY(result.readAll().startsWith("one\ntwo\nthree\n0\n"));
    QVERIFY(tableText(table).contains("703 packets")); // the last figures stay
    QVERIFY(lines->toolTip().isEmpty());
}

// The samples shipped beside the example (the README's screenshot shows them) hold the same
// diagram: gps_logger.zicn in the first, binary layout, which must keep opening, and
// gps_logger_text.zicn as text. With ZI_WRITE_SAMPLES=1 the test writes the text one anew
// from the diagram below.
void TestConnectionEditorWindow::samplesOpenInBothLayouts()
{
    const QString binary = QStringLiteral(ZI_EXAMPLE_SAMPLES_DIR "/gps_logger.zicn");
    const QString path = QStringLiteral(ZI_EXAMPLE_SAMPLES_DIR "/gps_logger_text.zicn");
    // Without the variable the test only reads the samples and leaves the source folder as it is.
    if (qEnvironmentVariableIntValue("ZI_WRITE_SAMPLES") == 1) {
        ConnectionEditorWindow window;
        ConnectionEdit* edit = window.editor();
        auto* view = edit->findChild<ConnectionView*>("blockView");
        edit->setName("gps logger");
        DeviceItem* gps = edit->addDevice("gps", "serial:/dev/ttyUSB0:9600|rw");
        DeviceItem* log = edit->addDevice("log", "/tmp/gps.log|wo");
        FilterItem* nmea = view->addFilter("nmea");
        nmea->addProperty(PropertyStorage::Property("mode", QString(), 3, 0));
        nmea->addProperty(PropertyStorage::Property("header", QString(), QString("$"), 0));
        nmea->addProperty(PropertyStorage::Property("footer", QString(), QString("\\r\\n"), 0));
        nmea->rename();
        SenderItem* poll = view->addSender("poll");
        poll->addProperty(PropertyStorage::Property("frequency", QString(), 1.0, 0));
        poll->addProperty(
            PropertyStorage::Property("data", QString(), QString("$PMTK000*32\\r\\n"), 0));
        poll->rename();
        link(view, gps, "read", nmea, "in");
        link(view, nmea, "out", log, "write");
        link(view, poll, "out", gps, "write");
        view->reconnectAll();
        for (BlockBusItem* bus : view->buses())
            bus->reroute();
        edit->recreateConnection();
        QVERIFY(window.save(path));
    }

    // Each sample gets its own window, so that the two loaded diagrams can be compared directly.
    ConnectionEditorWindow old;
    QVERIFY(old.open(binary));
    ConnectionEditorWindow window;
    QVERIFY(window.open(path));
    ConnectionEdit* edit = window.editor();
    // The text sample must equal the binary one, which this test never writes. Changing only the
    // diagram built above and writing the sample anew would therefore fail here.
    QCOMPARE(edit->model(), old.editor()->model());
    QCOMPARE(edit->configuration(), old.editor()->configuration());
    QCOMPARE(edit->name(), QString("gps logger"));
    auto* view = edit->findChild<ConnectionView*>("blockView");
    // The blocks are gps, log, nmea and poll, and the three buses are the links between them.
    QCOMPARE(view->blocks().size(), 4);
    QCOMPARE(view->buses().size(), 3);
    const QString text = edit->configuration();
    for (const char* part :
        { "[filter]", "[channel]", "[sender]", "name = nmea", "to = /tmp/gps.log" })
        QVERIFY2(text.contains(part), qPrintable(text));
}

// Follows one window through a chain of edits, saves and answers. Each step starts from the state
// the previous one left, so the steps cannot be reordered freely.
void TestConnectionEditorWindow::unsavedChangesAreMarkedAndAskedFor()
{
    QTemporaryDir dir;
    ConnectionEditorWindow window;
    window.show();
    // Focus and key events need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Qt replaces "[*]" with the modified mark when it draws the title; without it
    // setWindowModified() has no place for the mark.
    QVERIFY(window.windowTitle().contains("[*]"));
    QVERIFY(!window.isWindowModified());
    ConnectionEdit* edit = window.editor();
    auto* view = edit->findChild<ConnectionView*>("blockView");
    // The widgets are found by object name, so renaming one in the editor breaks these lookups.
    edit->findChild<QLineEdit*>("lineDevice")->setText("gps");
    edit->findChild<QLineEdit*>("linePath")->setText("/dev/gps");
    edit->findChild<QPushButton*>("buttonDeviceAdd")->click();
    QVERIFY(window.isWindowModified());

    // Undoing back to the saved state is no change; the keys work outside the editor too.
    window.findChild<QTableWidget*>("tableStatus")->setFocus();
    QTest::keyClick(window.findChild<QTableWidget*>("tableStatus"), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(view->blocks().isEmpty());
    QVERIFY(!window.isWindowModified());
    edit->undoStack()->redo();
    QVERIFY(window.isWindowModified());

    {
        // The block around it ends the helper's life, so its timer cannot answer the boxes of a
        // later step.
        Answer no(QMessageBox::No);
        edit->findChild<QPushButton*>("buttonClear")->click();
        QCOMPARE(no.asked, 1);
        QCOMPARE(view->blocks().size(), 1);
    }
    {
        Answer cancel(QMessageBox::Cancel);
        window.findChild<QAction*>("actionNew")->trigger();
        QCOMPARE(cancel.asked, 1);
        QCOMPARE(view->blocks().size(), 1);
        // close() returns false when the window refuses to close. The count of 2 includes the
        // question from New just before.
        QVERIFY(!window.close());
        QCOMPARE(cancel.asked, 2);
        QVERIFY(window.isVisible());
    }
    const QString path = dir.filePath("kept.zicn");
    QVERIFY(window.save(path));
    QVERIFY(!window.isWindowModified());
    {
        // Saved: Clear asks nothing, and New after it asks once more.
        Answer discard(QMessageBox::Discard);
        edit->findChild<QPushButton*>("buttonClear")->click();
        QCOMPARE(discard.asked, 0);
        QVERIFY(view->blocks().isEmpty());
        window.findChild<QAction*>("actionNew")->trigger();
        QCOMPARE(discard.asked, 1);
        QVERIFY(!window.isWindowModified());
        // With an empty undo stack the discarded diagram cannot be brought back into the new one.
        QCOMPARE(edit->undoStack()->count(), 0);
        QVERIFY(window.windowTitle().startsWith(ConnectionEditorWindow::tr("new connection")));
    }
    // Save answers the question by saving to the file in use.
    QVERIFY(window.open(path));
    // Opening the file has brought the block back, since the clearing was never saved. The name is
    // then typed key by key, because keyClicks() raises textEdited() as a user does and setText()
    // would not.
    edit->findChild<QLineEdit*>("lineName")->clear();
    QTest::keyClicks(edit->findChild<QLineEdit*>("lineName"), "renamed");
    QVERIFY(window.isWindowModified());
    edit->recreateConnection();
    {
        Answer save(QMessageBox::Save);
        // The file's path is known from open(), so saving needs no file dialog, which would block
        // the test.
        QVERIFY(window.close());
        QCOMPARE(save.asked, 1);
    }
    // Read from the disk, which shows that the answer Save wrote the new name before the window
    // closed.
    QVERIFY(QString::fromUtf8(fileBytes(path)).contains("name = renamed"));
}

// Makes a main() that creates the application object the widgets need. The moc output is included
// below because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(TestConnectionEditorWindow)
#include "connection_editor_window.moc"
