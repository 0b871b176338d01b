/*
 * Tests the connection editor window from outside, through its editor, its files and its status
 * table. Diagrams are built in code, turned into configuration text by recreateConnection() and
 * then saved or run. The tests cover a save and reload, the refusal of malformed files, a live run
 * that copies text between two files, and a sample file that must stay readable. Widgets are
 * looked up by object name, so renaming them in the window or editor breaks these tests.
 */
#include "connection_editor_window.h"
#include "connection_file.h"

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
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Draws a bus whose two end points lie exactly on the scene positions of the named pins. The ends
// are given only as coordinates, so both blocks must already be in their places when this is
// called.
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
        // A modal box keeps the test function waiting inside its call, so a timer is used: its
        // timeouts still arrive in the event loop that the box runs. When the active modal widget
        // is no message box, the tick does nothing.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
                box->accept();
            }
        });
        // The box is looked for every 10 ms, so a test waits only briefly for each one.
        m_timer.start(10);
    }
    int shown = 0;

private:
    QTimer m_timer;
};

// Flattens the table to text, one line for each row with cells joined by " | ", so that a test can
// search for a run of neighbouring cells such as "lines | filter | connected". A cell without an
// item counts as empty text, which keeps the columns aligned.
QString tableText(const QTableWidget* table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells.join(" | ");
    }
    return rows.join("\n");
}

} // namespace

class TestConnectionEditorWindow : public QObject {
    Q_OBJECT
private slots:
    void savedFileOpensTheSameDiagram();
    void filesThatAreNotOursAreRefused_data();
    void filesThatAreNotOursAreRefused();
    void runningPassesDataAndShowsIt();
    void sampleFileOpens();
};

void TestConnectionEditorWindow::savedFileOpensTheSameDiagram()
{
    QTemporaryDir dir;
    ConnectionEditorWindow window;
    window.editor()->setName("stored");
    DeviceItem* gps = window.editor()->addDevice("gps", "/dev/gps|ro");
    auto* view = window.editor()->findChild<ConnectionView*>("blockView");
    FilterItem* lines = view->addFilter("lines");
    link(view, gps, "read", lines, "in");
    // The configuration text is made from the diagram here, after the last link, so that the saved
    // text includes the filter and its bus.
    window.editor()->recreateConnection();
    const QString path = dir.filePath("gps.zicn");
    QVERIFY(window.save(path));

    // The file is first read without a window, which checks the stored bytes apart from the way
    // open() puts them into an editor.
    QByteArray model;
    QString configuration;
    QString error;
    QVERIFY(ConnectionFile::read(path, &model, &configuration, &error));
    QCOMPARE(model, window.editor()->model());
    QCOMPARE(configuration, window.editor()->configuration());

    ConnectionEditorWindow other;
    QVERIFY(other.open(path));
    QCOMPARE(other.editor()->model(), window.editor()->model());
    QCOMPARE(other.editor()->configuration(), configuration);
    QVERIFY(other.windowTitle().startsWith("gps.zicn"));
}

void TestConnectionEditorWindow::filesThatAreNotOursAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A valid file of 26 bytes from which the bad ones are made: 4 of magic, 2 of version, 4 + 4
    // for the blob with its length, and 4 + 8 for the text, whose four characters take two bytes
    // each.
    QByteArray good;
    {
        QDataStream stream(&good, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << quint32(0x5A49434E) << quint16(1) << QByteArray("blob") << QString("text");
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("[connection]\nname = x\n");
    // 23 bytes remain, so the text announces 8 bytes and only 5 follow.
    QTest::newRow("cut") << good.left(good.size() - 3);
    QTest::newRow("trailing bytes") << good + "x";
    QByteArray newer = good;
    // The version is big-endian in bytes 4 and 5, so setting byte 5 to 2 turns version 1 into 2.
    newer[5] = char(2);
    QTest::newRow("newer version") << newer;
    // Magic and version are kept and followed by a diagram length of 0x7fffffff, or 2147483647
    // bytes, with no data behind it. The reader must report damage and not trust the length.
    QByteArray forged = good.left(6);
    forged += QByteArray("\x7f\xff\xff\xff", 4);
    QTest::newRow("forged length") << forged;
}

void TestConnectionEditorWindow::filesThatAreNotOursAreRefused()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.zicn");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    ConnectionEditorWindow window;
    // The window starts with a device of its own, so that the comparison at the end shows that a
    // refused file leaves the current diagram alone.
    window.editor()->addDevice("kept", "/dev/kept");
    const QByteArray before = window.editor()->model();
    // Must exist before open(), whose message box would otherwise wait for a user.
    MessageBoxes boxes;
    QVERIFY(!window.open(path));
    QCOMPARE(boxes.shown, 1);
    QCOMPARE(window.editor()->model(), before);
}

void TestConnectionEditorWindow::runningPassesDataAndShowsIt()
{
    QTemporaryDir dir;
    const QString input = dir.filePath("input.txt");
    const QString output = dir.filePath("output.txt");
    QFile source(input);
    QVERIFY(source.open(QIODevice::WriteOnly));
    // Leaves an empty input file behind, so that the read-only device has something to open before
    // any data exists.
    source.close();

    ConnectionEditorWindow window;
    window.show();
    ConnectionEdit* edit = window.editor();
    auto* view = edit->findChild<ConnectionView*>("blockView");
    DeviceItem* in = edit->addDevice("in", input + "|ro");
    DeviceItem* out = edit->addDevice("out", output + "|wo");
    FilterItem* lines = view->addFilter("lines");
    lines->addProperty(PropertyStorage::Property("mode", QString(), 2, 0));
    // The footer holds two characters, a backslash and an n, and not a line break: the property
    // carries the escaped form.
    lines->addProperty(PropertyStorage::Property("footer", QString(), QString("\\n"), 0));
    // Watched for a minute of silence, so that they still count as connected when checked.
    for (BlockItem* block : { static_cast<BlockItem*>(in), static_cast<BlockItem*>(lines) })
        block->addProperty(PropertyStorage::Property("disconnectTimeout", QString(), 60000.0, 0));
    link(view, in, "read", lines, "in");
    link(view, lines, "out", out, "write");
    edit->recreateConnection();

    window.run();
    QVERIFY(window.running());
    QVERIFY(!edit->isEnabled());
    // The lines are written once both files are open: data read before the output file is
    // open has nowhere to go.
    for (const QString& path : { input, output }) {
        // Devices are found by path alone, without the "|ro" or "|wo" that was given to
        // addDevice().
        ZiIODevice* device = window.running()->device(Q2ZiString(path));
        QVERIFY(device);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOpen(), 5000);
    }
    // Appending keeps the file that the running device already has open and adds the data behind
    // its present end.
    QVERIFY(source.open(QIODevice::Append));
    source.write("one\ntwo\nthree\n");
    source.close();
    // "one\n" and "two\n" take 4 bytes each and "three\n" takes 6, which makes 14. The size is
    // polled because the data passes through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(output).size(), qint64(14), 5000);
    auto* table = window.findChild<QTableWidget*>("tableStatus");
    // Each of the three lines counts as one packet of the filter. The table may lag behind the
    // output file, so it is polled as well.
    QTRY_VERIFY_WITH_TIMEOUT(
        tableText(table).contains("lines | filter | connected | 3 packets"), 5000);
    QVERIFY2(tableText(table).contains("in | device " + input), qPrintable(tableText(table)));

    window.stop();
    QVERIFY(!window.running());
    QVERIFY(edit->isEnabled());
    QFile result(output);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("one\ntwo\nthree\n"));
    QVERIFY(tableText(table).contains("3 packets")); // the last figures stay
}

// The sample shipped beside the example (the README's screenshot shows it) is a file of the
// format's first version: it must keep opening with its diagram and its text. With
// ZI_WRITE_SAMPLES=1 the test writes it anew from the diagram below.
void TestConnectionEditorWindow::sampleFileOpens()
{
    const QString path = QStringLiteral(ZI_EXAMPLE_SAMPLES_DIR "/gps_logger.zicn");
    // After writing, the test goes on to open the new file, so a freshly made sample passes
    // through the same checks as the shipped one.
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

    ConnectionEditorWindow window;
    QVERIFY(window.open(path));
    ConnectionEdit* edit = window.editor();
    QCOMPARE(edit->name(), QString("gps logger"));
    auto* view = edit->findChild<ConnectionView*>("blockView");
    // The blocks are gps, log, nmea and poll; the buses run from gps to nmea, from nmea to log and
    // from poll back to gps.
    QCOMPARE(view->blocks().size(), 4);
    QCOMPARE(view->buses().size(), 3);
    const QString text = edit->configuration();
    // Only fragments are compared, so the text may change in layout or order without failing the
    // test.
    for (const char* part :
        { "[filter]", "[channel]", "[sender]", "name = nmea", "to = /tmp/gps.log" })
        QVERIFY2(text.contains(part), qPrintable(text));
}

// The test class is declared in a source file, so its moc output has to be included below.
QTEST_MAIN(TestConnectionEditorWindow)
#include "connection_editor_window.moc"
