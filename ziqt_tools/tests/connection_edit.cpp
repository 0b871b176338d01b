/*
 * Tests a dialog in which devices, filters and senders are drawn as linked blocks and turned into
 * a core connection and its configuration text. A test fills form fields or adds blocks directly,
 * links them by pin position, and then compares the blocks, the stored model bytes, the connection
 * object or the text in the code view. Blocks and links made in code reach the configuration
 * through a later rebuild, by recreateConnection() or setName(), while clicks and mouse drags have
 * to bring it up to date themselves. Every data row gets a new dialog, so tests share no state.
 */
#include "ziqt_connection_edit.h"
#include "ziqt_connection_view.h"
#include "ziqt_device_item.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"

#include <jov_blockview/aligned_text_item.h>
#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_pin_item.h>
#include <jov_widgets/q_code_edit.h>
#include <zim/ziconnection.h>
#include <zim/zistringlist.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

namespace {

// Core strings are 8-bit and are read in the local encoding, the reverse of the toLocal8Bit() that
// rebuildFollowsTheLinks uses to pass names in. Order and repeats are kept, so results can be
// compared as lists.
QStringList toQt(const ZiStringList& list)
{
    QStringList result;
    for (int i = 0; i < list.size(); ++i)
        result << QString::fromLocal8Bit(list.at(i).data());
    return result;
}

// "name.pin -> name.pin" per bus, to compare two diagrams.
QStringList describeBuses(const ConnectionView* view)
{
    QStringList links;
    // A bus adds one entry however many blocks it touches: two give "gps.read -> log.write", one
    // gives "gps.read" and none gives an empty text, so a loose bus still shows up as a
    // difference.
    for (BlockBusItem* bus : view->buses()) {
        QStringList ends;
        for (BlockItem* block : bus->connectedBlocks())
            ends << block->propertyByName("name").value.toString() + "."
                    + block->pinAtBus(bus)->text();
        links << ends.join(" -> ");
    }
    return links;
}

// One line per block, such as "3 SenderItem | ping | 2e+06 Hz". Kind and class stand together, so
// a block restored as the wrong type shows.
QStringList describeBlocks(const ConnectionView* view)
{
    QStringList blocks;
    for (BlockItem* block : view->blocks()) {
        auto* item = static_cast<ConnectionBlock*>(block);
        blocks << QString("%1 %2 | %3 | %4")
                      .arg(item->kind())
                      .arg(block->metaObject()->className())
                      .arg(item->caption()->text())
                      .arg(item->subtitle()->text());
    }
    return blocks;
}

// Writes the stored form of a diagram by hand, so that tests can choose kinds and bytes freely.
// Buses come before blocks, and a 32-bit count precedes each group.
struct Blob {
    QString name;
    QList<QByteArray> buses;
    QList<QPair<qint32, QByteArray>> blocks; // a kind other than 1 to 3 is written alone

    QByteArray bytes() const
    {
        // The offsets patched in badBlobsLoadSafely_data depend on this order. With an unset name,
        // 4 bytes of name and 4 of bus count put the block count at 8, the first kind at 12 and
        // the length of its bytes at 16.
        QByteArray data;
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream << name << qint32(buses.size());
        for (const QByteArray& bus : buses)
            stream << bus;
        stream << qint32(blocks.size());
        for (const auto& [kind, bytes] : blocks) {
            stream << kind;
            if (kind >= 1 && kind <= 3)
                stream << bytes;
        }
        return data;
    }
};

// Takes over the block and deletes it, so callers pass a new one and must not use it afterwards.
// The name is set before save() because it has to be part of the bytes.
QByteArray savedBlock(BlockItem* block, const QString& name)
{
    block->addProperty(PropertyStorage::Property("name", QString(), name, 0));
    const QByteArray bytes = block->save();
    delete block;
    return bytes;
}

// Closes the next message box that shows up and remembers its texts.
class MessageBoxCloser : public QObject {
public:
    explicit MessageBoxCloser(QObject* parent)
        : QObject(parent)
    {
        // Waits for the event loop instead of looking at once, since the box does not exist yet
        // when the closer is made. With this as context, deleting the closer also drops the
        // pending call.
        QTimer::singleShot(0, this, [this] { poll(); });
    }
    QString title;
    QString text;

private:
    // Looks again every 10 ms until a message box is the active modal widget, then stops for good:
    // one closer answers one box.
    void poll()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        QTimer::singleShot(10, this, [this] { poll(); });
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows of the slot it is
// named after and runs before init(), so m_edit is null there and the helpers below can't be used.
class TestConnectionEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formIsBuiltAsGiven_data();
    void formIsBuiltAsGiven();
    void combosListTheRegistry();
    void addButtonsWaitForAConnection();
    void addAndModifyCopyTheFields();
    void selectionLoadsTheFields_data();
    void selectionLoadsTheFields();
    void splitModeEnablesItsParameters_data();
    void splitModeEnablesItsParameters();
    void equalDeviceNamesKeepTheDialogOpen_data();
    void equalDeviceNamesKeepTheDialogOpen();
    void keysDoNotCloseTheDialogButCancelDoes();
    void removeAndClear();
    void buttonEditsUndoAndRedo_data();
    void buttonEditsUndoAndRedo();

    void modelRoundTripsThroughANewDialog();
    void modelIsLaidOutAsStored();
    void unknownKindsAreSkippedWithoutBytes();
    void badBlobsLoadSafely_data();
    void badBlobsLoadSafely();

    void emptyDiagramShowsTheNamedConnection();
    void rebuildFollowsTheLinks_data();
    void rebuildFollowsTheLinks();
    void senderDataIsSetOnlyWhenGiven();
    void rebuildWhileLoadingChangesNothing();
    void drawingWithTheMouseRebuilds();

private:
    // Searches the dialog made by init() and aborts the whole run on a wrong object name or type,
    // so callers may use the result without a check. Tests with a second dialog call findChild()
    // on it themselves.
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_edit->findChild<T*>(name);
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }
    ConnectionView* view() const { return child<ConnectionView>("blockView"); }
    BlockBusItem* link(
        BlockItem* from, const QString& fromPin, BlockItem* to, const QString& toPin);
    QPoint pinPoint(BlockItem* block, const QString& pin) const;
    void select(const QList<QGraphicsItem*>& items);

    ConnectionEdit* m_edit = nullptr;
};

// A name is set because without one the dialog has no connection and its add buttons do nothing,
// as addButtonsWaitForAConnection shows.
void TestConnectionEdit::init()
{
    m_edit = new ConnectionEdit;
    m_edit->setName("link");
}

void TestConnectionEdit::cleanup()
{
    delete m_edit;
    m_edit = nullptr;
}

// Hands the bus two scene positions and no blocks, so what it connects follows from the pins lying
// at its ends. Both pin texts must exist on their blocks, as the pins are used unchecked.
BlockBusItem* TestConnectionEdit::link(
    BlockItem* from, const QString& fromPin, BlockItem* to, const QString& toPin)
{
    auto* bus = new BlockBusItem(false);
    bus->setPoints(
        QPolygonF() << from->pinByText(fromPin)->scenePos() << to->pinByText(toPin)->scenePos());
    view()->addItem(bus);
    return bus;
}

// The result is in viewport coordinates, as the mouse functions need, and goes stale as soon as
// the view scrolls or zooms.
QPoint TestConnectionEdit::pinPoint(BlockItem* block, const QString& pin) const
{
    return view()->mapFromScene(block->pinByText(pin)->scenePos());
}

// All at once, as a rubber band selects: one change of the selection.
void TestConnectionEdit::select(const QList<QGraphicsItem*>& items)
{
    // The scene would report the items one by one. Its signals are blocked while they change, and
    // the inner scope ends the block before the signal is sent by hand, which would otherwise be
    // swallowed too.
    QGraphicsScene* scene = view()->scene();
    {
        const QSignalBlocker quiet(scene);
        scene->clearSelection();
        for (QGraphicsItem* item : items)
            item->setSelected(true);
    }
    emit scene->selectionChanged();
}

void TestConnectionEdit::formIsBuiltAsGiven_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    auto row = [](const char* object, const char* property, const QVariant& expected) {
        QTest::addRow("%s.%s", object, property)
            << QString(object) << QString(property) << expected;
    };
    row("ConnectionEdit", "windowTitle", "Connection editor");
    row("ConnectionEdit", "size", QSize(1048, 799));
    row("blockView", "pinMulticonnect", true);
    row("blockView", "miniMap", false);
    row("tabWidget", "currentIndex", 0);
    row("label", "text", "Name:");
    row("labelFilter_13", "text", "Disconnect\ntimeout:");
    row("labelFilter_9", "text", "Disconnect timeout:");
    row("buttonRemove", "text", "Remove");
    row("buttonClear", "text", "Clear");
    row("buttonDeviceAdd", "text", "Add");
    row("buttonSenderModify", "text", "Modify");
    for (const char* disabled :
        { "buttonRemove", "buttonDeviceModify", "buttonFilterModify", "buttonSenderModify",
            "widgetHeader", "widgetFooter", "widgetTimeout", "widgetSize", "widgetSize_2" })
        row(disabled, "enabled", false);
    row("widgetDT", "enabled", true);
    for (const char* spin : { "spinDeviceDT", "spinFilterDT" }) {
        row(spin, "maximum", 9999.0);
        row(spin, "value", 3.0);
        row(spin, "suffix", " ms");
    }
    row("spinTimeout", "maximum", 99999.0);
    row("spinTimeout", "value", 10.0);
    row("spinTimeout", "suffix", " ms");
    row("spinSize", "maximum", 65536);
    row("spinSize", "value", 8);
    row("spinFrequency", "maximum", 9999.0);
    row("spinFrequency", "value", 10.0);
    row("spinFrequency", "suffix", " Hz");
    row("spinFrequency", "decimals", 2);
}

void TestConnectionEdit::formIsBuiltAsGiven()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    // findChild() searches below the dialog and can't return the dialog itself, hence the special
    // case. An unknown property reads as an invalid QVariant, so a misspelt one fails the
    // comparison.
    QObject* target = object == "ConnectionEdit" ? m_edit : m_edit->findChild<QObject*>(object);
    QVERIFY2(target, qPrintable(object));
    QCOMPARE(target->property(qPrintable(property)), expected);
}

void TestConnectionEdit::combosListTheRegistry()
{
    // Joins label and stored value, so order, text and data are checked at once. The device mode's
    // data is the index plus one, so setCurrentIndex(0) in other tests means mode 1, while for the
    // split modes index and data agree.
    auto items = [](QComboBox* combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i) + "=" + combo->itemData(i).toString();
        return list;
    };
    QCOMPARE(items(child<QComboBox>("comboMode")),
        QStringList({ "ReadOnly (1)=1", "WriteOnly (2)=2", "ReadWrite (3)=3" }));
    QCOMPARE(items(child<QComboBox>("comboSplit")),
        QStringList({ "None (0)=0", "Header (1)=1", "Footer (2)=2", "HeaderAndFooter (3)=3",
            "Size (4)=4", "Timeout (5)=5" }));
    // Every icon of the form is ours and is found.
    for (const char* name : { "buttonRemove", "buttonClear", "buttonDeviceAdd",
             "buttonDeviceModify", "buttonFilterAdd", "buttonSenderModify" })
        QVERIFY2(!child<QPushButton>(name)->icon().isNull(), name);
}

void TestConnectionEdit::addButtonsWaitForAConnection()
{
    ConnectionEdit fresh;
    QVERIFY(fresh.name().isEmpty());
    QVERIFY(fresh.configuration().isNull());
    fresh.findChild<QLineEdit*>("lineDevice")->setText("gps");
    fresh.findChild<QPushButton*>("buttonDeviceAdd")->click();
    fresh.findChild<QPushButton*>("buttonFilterAdd")->click();
    fresh.findChild<QPushButton*>("buttonSenderAdd")->click();
    QVERIFY(fresh.findChild<ConnectionView*>("blockView")->blocks().isEmpty());
    QVERIFY(!fresh.connection());

    // Finishing the name builds the first connection.
    auto* name = fresh.findChild<QLineEdit*>("lineName");
    name->setText("later");
    // setText() does not emit editingFinished(), which otherwise comes from Return or loss of
    // focus, so the test emits it.
    emit name->editingFinished();
    QCOMPARE(fresh.name(), QString("later"));
    // The device name typed at the start is still in the field, so this same click now adds "gps".
    fresh.findChild<QPushButton*>("buttonDeviceAdd")->click();
    QCOMPARE(fresh.findChild<ConnectionView*>("blockView")->blocks().size(), 1);
}

void TestConnectionEdit::addAndModifyCopyTheFields()
{
    child<QLineEdit>("lineDevice")->setText("gps");
    child<QLineEdit>("linePath")->setText("/dev/ttyUSB0");
    child<QComboBox>("comboMode")->setCurrentIndex(0);
    child<QDoubleSpinBox>("spinDeviceDT")->setValue(7.25);
    child<QPushButton>("buttonDeviceAdd")->click();
    // The checks after the second Add read through this same pointer, so the device has to be
    // updated in place and not replaced.
    DeviceItem* device = view()->findDevice("gps");
    QVERIFY(device);
    QCOMPARE(device->path(), QString("/dev/ttyUSB0"));
    QCOMPARE(device->mode(), 1);
    QCOMPARE(device->propertyByName("disconnectTimeout").value, QVariant(7.25));
    QCOMPARE(device->caption()->text(), QString("gps (ro)"));

    // Adding a device of a known name updates that one.
    child<QComboBox>("comboMode")->setCurrentIndex(2);
    child<QLineEdit>("linePath")->setText("tcp:127.0.0.1:5000");
    child<QPushButton>("buttonDeviceAdd")->click();
    QCOMPARE(view()->blocks().size(), 1);
    QCOMPARE(device->path(), QString("tcp:127.0.0.1:5000"));
    QCOMPARE(device->caption()->text(), QString("gps (rw)"));

    child<QLineEdit>("lineFilter")->setText("nmea");
    child<QComboBox>("comboSplit")->setCurrentIndex(3);
    child<QLineEdit>("lineHeader")->setText("$");
    // These are the four characters backslash, r, backslash, n. The block has to keep the escapes
    // as typed.
    child<QLineEdit>("lineFooter")->setText("\\r\\n");
    // Mode 3 disables the timeout and size widgets, yet 12.5 and 64 must still arrive in the
    // block, so Add has to copy fields whether or not they are enabled.
    child<QDoubleSpinBox>("spinTimeout")->setValue(12.5);
    child<QSpinBox>("spinSize")->setValue(64);
    child<QPushButton>("buttonFilterAdd")->click();
    auto* filter = qobject_cast<FilterItem*>(view()->allByType(2).value(0));
    QVERIFY(filter);
    QCOMPARE(filter->propertyByName("mode").value, QVariant(3));
    QCOMPARE(filter->header(), QString("$"));
    QCOMPARE(filter->footer(), QString("\\r\\n"));
    QCOMPARE(filter->propertyByName("timeout").value, QVariant(12.5));
    QCOMPARE(filter->packetSize(), 64);
    QCOMPARE(filter->subtitle()->text(), QString("HeaderAndFooter"));

    child<QLineEdit>("lineSender")->setText("ping");
    child<QLineEdit>("lineData")->setText("AT");
    child<QDoubleSpinBox>("spinFrequency")->setValue(2.5);
    child<QPushButton>("buttonSenderAdd")->click();
    auto* sender = qobject_cast<SenderItem*>(view()->allByType(3).value(0));
    QVERIFY(sender);
    QCOMPARE(sender->data(), QString("AT"));
    QCOMPARE(sender->propertyByName("frequency").value, QVariant(2.5));

    // Modify writes the fields into the selected block of its kind only.
    select({ sender });
    child<QLineEdit>("lineSender")->setText("poll");
    child<QPushButton>("buttonSenderModify")->click();
    QCOMPARE(sender->name(), QString("poll"));
    QCOMPARE(sender->caption()->text(), QString("poll"));
    child<QLineEdit>("lineFilter")->setText("changed");
    child<QPushButton>("buttonFilterModify")->click(); // disabled: a sender is selected
    QCOMPARE(filter->name(), QString("nmea"));
}

// A tab of -1 marks a selection that must leave the current tab and the fields alone, which holds
// for two blocks and for a bus.
void TestConnectionEdit::selectionLoadsTheFields_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("enabledModify");
    QTest::newRow("device") << "device" << 0 << "buttonDeviceModify";
    QTest::newRow("filter") << "filter" << 1 << "buttonFilterModify";
    QTest::newRow("sender") << "sender" << 2 << "buttonSenderModify";
    QTest::newRow("two blocks") << "device filter" << -1 << "";
    QTest::newRow("one bus") << "bus" << -1 << "";
}

void TestConnectionEdit::selectionLoadsTheFields()
{
    QFETCH(QString, selection);
    QFETCH(int, tab);
    QFETCH(QString, enabledModify);

    // The "|wo" suffix sets the mode and is cut off the path: the form later shows "/dev/ttyS1"
    // and mode 2.
    DeviceItem* device = m_edit->addDevice("gps", "/dev/ttyS1|wo");
    // The fractions are part of the test: 2.75 shows as 2.0 and the frequency 4.9 as 4.0, cut and
    // not rounded, while the filter timeout keeps its 33.5.
    device->addProperty(PropertyStorage::Property("disconnectTimeout", QString(), 2.75, 0));
    FilterItem* filter = view()->addFilter("nmea");
    filter->addProperty(PropertyStorage::Property("mode", QString(), 5, 0));
    filter->addProperty(PropertyStorage::Property("timeout", QString(), 33.5, 0));
    filter->addProperty(PropertyStorage::Property("size", QString(), 12, 0));
    SenderItem* sender = view()->addSender("ping");
    sender->addProperty(PropertyStorage::Property("data", QString(), QString("hello"), 0));
    sender->addProperty(PropertyStorage::Property("frequency", QString(), 4.9, 0));
    BlockBusItem* bus = link(sender, "out", device, "write");
    // Tab 1 and the text "untouched" are set before the selection, so that a wrong load in the
    // rows with tab -1 becomes visible.
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    child<QLineEdit>("lineDevice")->setText("untouched");

    QList<QGraphicsItem*> items;
    const QMap<QString, QGraphicsItem*> byName { { "device", device }, { "filter", filter },
        { "sender", sender }, { "bus", bus } };
    for (const QString& name : selection.split(' '))
        items << byName.value(name);
    select(items);

    QVERIFY(child<QPushButton>("buttonRemove")->isEnabled());
    // At most one Modify button is on. For the rows with an empty name the comparison is false for
    // all three, so all must be off.
    for (const char* modify : { "buttonDeviceModify", "buttonFilterModify", "buttonSenderModify" })
        QCOMPARE(child<QPushButton>(modify)->isEnabled(), enabledModify == modify);
    if (tab < 0) {
        QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>("lineDevice")->text(), QString("untouched"));
        return;
    }
    QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), tab);
    if (tab == 0) {
        QCOMPARE(child<QLineEdit>("lineDevice")->text(), QString("gps"));
        QCOMPARE(child<QLineEdit>("linePath")->text(), QString("/dev/ttyS1"));
        QCOMPARE(child<QComboBox>("comboMode")->currentData(), QVariant(2));
        QCOMPARE(child<QDoubleSpinBox>("spinDeviceDT")->value(), 2.0);
    } else if (tab == 1) {
        QCOMPARE(child<QLineEdit>("lineFilter")->text(), QString("nmea"));
        QCOMPARE(child<QComboBox>("comboSplit")->currentData(), QVariant(5));
        QCOMPARE(child<QDoubleSpinBox>("spinTimeout")->value(), 33.5);
        QCOMPARE(child<QSpinBox>("spinSize")->value(), 12);
        QVERIFY(child<QWidget>("widgetTimeout")->isEnabled());
    } else {
        QCOMPARE(child<QLineEdit>("lineSender")->text(), QString("ping"));
        QCOMPARE(child<QLineEdit>("lineData")->text(), QString("hello"));
        QCOMPARE(child<QDoubleSpinBox>("spinFrequency")->value(), 4.0);
    }
    view()->scene()->clearSelection();
    QVERIFY(!child<QPushButton>("buttonRemove")->isEnabled());
    QVERIFY(!child<QPushButton>(qPrintable(enabledModify))->isEnabled());
}

// Size belongs to more than its own mode: it is also on for Header and for Footer, but off when
// the two are combined.
void TestConnectionEdit::splitModeEnablesItsParameters_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("enabled"); // header, footer, timeout, size
    QTest::newRow("None") << 0 << "----";
    QTest::newRow("Header") << 1 << "H--S";
    QTest::newRow("Footer") << 2 << "-F-S";
    QTest::newRow("HeaderAndFooter") << 3 << "HF--";
    QTest::newRow("Size") << 4 << "---S";
    QTest::newRow("Timeout") << 5 << "--T-";
}

void TestConnectionEdit::splitModeEnablesItsParameters()
{
    QFETCH(int, index);
    QFETCH(QString, enabled);
    // From another mode first, so that every row changes something.
    child<QComboBox>("comboSplit")->setCurrentIndex(index == 3 ? 5 : 3);
    // For index 1 the combo goes to 3 and then to 1, and the enabled widgets go from "HF--" to
    // "H--S". Setting the index it already has would signal nothing.
    child<QComboBox>("comboSplit")->setCurrentIndex(index);
    QString seen;
    seen += child<QWidget>("widgetHeader")->isEnabled() ? 'H' : '-';
    seen += child<QWidget>("widgetFooter")->isEnabled() ? 'F' : '-';
    seen += child<QWidget>("widgetTimeout")->isEnabled() ? 'T' : '-';
    seen += child<QWidget>("widgetSize")->isEnabled() ? 'S' : '-';
    QCOMPARE(seen, enabled);
    QVERIFY(child<QWidget>("widgetDT")->isEnabled());
}

// The last row fixes which name is reported: in b, a, a, b the pair of a is complete first, but
// the message has to name b, the first device that has a double.
void TestConnectionEdit::equalDeviceNamesKeepTheDialogOpen_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("equal");
    QTest::newRow("distinct") << QStringList { "gps", "log", "modem" } << "";
    QTest::newRow("differ in case only") << QStringList { "gps", "GPS" } << "";
    QTest::newRow("equal pair") << QStringList { "gps", "log", "gps" } << "gps";
    QTest::newRow("two equal pairs") << QStringList { "b", "a", "a", "b" } << "b";
}

void TestConnectionEdit::equalDeviceNamesKeepTheDialogOpen()
{
    QFETCH(QStringList, names);
    QFETCH(QString, equal);
    QList<DeviceItem*> devices;
    // The devices get distinct names first and the tested ones through the property afterwards,
    // since adding a known name through the form updates the old device instead of making a
    // second.
    for (int i = 0; i < names.size(); ++i) {
        devices << m_edit->addDevice(QString("device%1").arg(i), "/dev/null");
        devices.last()->addProperty(PropertyStorage::Property("name", QString(), names.at(i), 0));
    }
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit));
    // Must exist before the click. The box runs its own event loop inside click(), and the
    // closer's timer is what ends it; without the closer the test would hang there.
    auto* closer = new MessageBoxCloser(this);
    child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    if (equal.isEmpty()) {
        QVERIFY(!m_edit->isVisible());
        QCOMPARE(m_edit->result(), int(QDialog::Accepted));
        QVERIFY(closer->text.isEmpty());
        // Stops the polling, which would otherwise go on into later tests because the closer's
        // parent is the test object.
        delete closer;
        return;
    }
    QVERIFY(m_edit->isVisible());
    QCOMPARE(closer->title, QString("Connection editor - error!"));
    QCOMPARE(closer->text, QString("Equal devices names: \"%1\"!").arg(equal));
    delete closer;

    // Renaming every repeated device lets Ok close the dialog.
    QSet<QString> seen;
    // The set holds names after renaming. For b, a, a, b the third device becomes a2 and the
    // fourth b2; in gps, log, gps the last becomes gps2.
    for (DeviceItem* device : devices) {
        if (seen.contains(device->name()))
            device->addProperty(
                PropertyStorage::Property("name", QString(), device->name() + "2", 0));
        seen.insert(device->name());
    }
    // No closer is waiting now, so a box shown by mistake would block the run here.
    child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!m_edit->isVisible());
    QCOMPARE(m_edit->result(), int(QDialog::Accepted));
}

void TestConnectionEdit::keysDoNotCloseTheDialogButCancelDoes()
{
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit));
    QSignalSpy finished(m_edit, &QDialog::finished);
    // A plain QDialog rejects on Escape and presses its default button on Return or Enter. The
    // keys also go to a line edit because keys it leaves unhandled travel up to the dialog.
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(m_edit, key);
        QTest::keyClick(child<QLineEdit>("lineDevice"), key);
    }
    QVERIFY(m_edit->isVisible());
    QCOMPARE(finished.size(), 0);
    child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!m_edit->isVisible());
    QCOMPARE(m_edit->result(), int(QDialog::Rejected));
}

void TestConnectionEdit::removeAndClear()
{
    DeviceItem* gps = m_edit->addDevice("gps", "/dev/gps");
    DeviceItem* log = m_edit->addDevice("log", "/tmp/log|wo");
    link(gps, "read", log, "write");
    m_edit->recreateConnection();
    QVERIFY(m_edit->configuration().contains("[channel]"));

    select({ log });
    child<QPushButton>("buttonRemove")->click();
    QCOMPARE(view()->blocks(), QList<BlockItem*> { gps });
    QVERIFY(view()->buses().isEmpty()); // the bus went with its block
    QVERIFY(!m_edit->configuration().contains("[channel]"));
    QVERIFY(!m_edit->configuration().contains("/tmp/log"));

    // Text put into the view by anyone else is replaced whole by the next rebuild.
    child<QCodeEdit>("codeEdit")->setPlainText("[connection]\nname = tampered\n");
    m_edit->recreateConnection();
    QCOMPARE(child<QCodeEdit>("codeEdit")->toPlainText(), m_edit->configuration());

    child<QPushButton>("buttonClear")->click();
    QVERIFY(view()->blocks().isEmpty());
    QVERIFY(!m_edit->configuration().contains("/dev/gps"));
    QCOMPARE(child<QCodeEdit>("codeEdit")->toPlainText(), m_edit->configuration());
}

// Names the button pressed in a row of buttonEditsUndoAndRedo. A new value needs both a data row
// and a case in its switch.
enum class ButtonEdit {
    AddDevice,
    AddKnownDevice,
    AddFilter,
    AddSender,
    ModifyDevice,
    ModifyFilter,
    ModifySender,
    Remove,
    Clear
};

void TestConnectionEdit::buttonEditsUndoAndRedo_data()
{
    QTest::addColumn<ButtonEdit>("edit");
    QTest::newRow("add device") << ButtonEdit::AddDevice;
    QTest::newRow("add device of a known name") << ButtonEdit::AddKnownDevice;
    QTest::newRow("add filter") << ButtonEdit::AddFilter;
    QTest::newRow("add sender") << ButtonEdit::AddSender;
    QTest::newRow("modify device") << ButtonEdit::ModifyDevice;
    QTest::newRow("modify filter") << ButtonEdit::ModifyFilter;
    QTest::newRow("modify sender") << ButtonEdit::ModifySender;
    QTest::newRow("remove the middle filter") << ButtonEdit::Remove;
    QTest::newRow("clear") << ButtonEdit::Clear;
}

void TestConnectionEdit::buttonEditsUndoAndRedo()
{
    QFETCH(ButtonEdit, edit);
    // gps -> lines -> log, and a sender into gps.
    DeviceItem* gps = m_edit->addDevice("gps", "/dev/gps|ro");
    DeviceItem* log = m_edit->addDevice("log", "/tmp/log|wo");
    FilterItem* lines = view()->addFilter("lines");
    lines->addProperty(PropertyStorage::Property("mode", QString(), 2, 0));
    SenderItem* poll = view()->addSender("poll");
    link(gps, "read", lines, "in");
    link(lines, "out", log, "write");
    link(poll, "out", gps, "write");
    m_edit->recreateConnection();
    m_edit->show();
    // Key shortcuts need an active window, so being exposed isn't enough here.
    QVERIFY(QTest::qWaitForWindowActive(m_edit));
    QUndoStack* stack = m_edit->undoStack();
    // Blocks and links made in code leave no undo step, so the one counted after the switch comes
    // from the button.
    QCOMPARE(stack->count(), 0);
    const QByteArray before = m_edit->model();
    const QString configBefore = m_edit->configuration();

    switch (edit) {
    case ButtonEdit::AddDevice:
        child<QLineEdit>("lineDevice")->setText("modem");
        child<QLineEdit>("linePath")->setText("/dev/modem");
        child<QPushButton>("buttonDeviceAdd")->click();
        break;
    case ButtonEdit::AddKnownDevice:
        child<QLineEdit>("lineDevice")->setText("gps");
        child<QLineEdit>("linePath")->setText("/dev/other");
        child<QPushButton>("buttonDeviceAdd")->click();
        QCOMPARE(view()->blocks().size(), 4);
        break;
    case ButtonEdit::AddFilter:
        child<QLineEdit>("lineFilter")->setText("more");
        child<QPushButton>("buttonFilterAdd")->click();
        break;
    case ButtonEdit::AddSender:
        child<QLineEdit>("lineSender")->setText("ping");
        child<QPushButton>("buttonSenderAdd")->click();
        break;
    case ButtonEdit::ModifyDevice:
        // Selecting first fills the form from gps, so the click changes the path and writes the
        // other fields back as they were loaded.
        select({ gps });
        child<QLineEdit>("linePath")->setText("/dev/ttyS1");
        child<QPushButton>("buttonDeviceModify")->click();
        break;
    case ButtonEdit::ModifyFilter:
        select({ lines });
        child<QLineEdit>("lineFilter")->setText("records");
        child<QPushButton>("buttonFilterModify")->click();
        break;
    case ButtonEdit::ModifySender:
        select({ poll });
        child<QLineEdit>("lineData")->setText("AT");
        child<QPushButton>("buttonSenderModify")->click();
        break;
    case ButtonEdit::Remove:
        select({ lines });
        child<QPushButton>("buttonRemove")->click();
        // The filter had two of the three buses, so the one from poll to gps is left.
        QCOMPARE(view()->buses().size(), 1);
        break;
    case ButtonEdit::Clear:
        child<QPushButton>("buttonClear")->click();
        QVERIFY(view()->blocks().isEmpty());
        break;
    }
    // One click is one undo step, even where it takes out a block and two buses.
    QCOMPARE(stack->count(), 1);
    const QByteArray after = m_edit->model();
    QVERIFY(after != before);
    const QString configAfter = m_edit->configuration();
    const QStringList captionsAfter = describeBlocks(view());

    // The keys work wherever the focus is in the dialog.
    child<QPushButton>("buttonClear")->setFocus();
    QTest::keyClick(child<QPushButton>("buttonClear"), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stack->index(), 0);
    QCOMPARE(m_edit->model(), before);
    // The model must be back at once, but the configuration may follow from the event loop, so it
    // is polled.
    QTRY_COMPARE(m_edit->configuration(), configBefore);
    QTest::keyClick(
        child<QPushButton>("buttonClear"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_edit->model(), after);
    QTRY_COMPARE(m_edit->configuration(), configAfter);
    QCOMPARE(describeBlocks(view()), captionsAfter);
    stack->undo();
    QCOMPARE(m_edit->model(), before);
}

void TestConnectionEdit::modelRoundTripsThroughANewDialog()
{
    DeviceItem* gps = m_edit->addDevice("gps", "/dev/ttyUSB0|ro");
    DeviceItem* log = m_edit->addDevice("log", "/tmp/gps.log|wo");
    FilterItem* nmea = view()->addFilter("nmea");
    nmea->addProperty(PropertyStorage::Property("mode", QString(), 2, 0));
    nmea->addProperty(PropertyStorage::Property("footer", QString(), QString("\\n"), 0));
    // rename() comes after the properties are set, as the texts of these blocks are later compared
    // with those the copy shows after loading.
    nmea->rename();
    SenderItem* ping = view()->addSender("ping");
    ping->addProperty(PropertyStorage::Property("frequency", QString(), 2000000.0, 0));
    ping->rename();
    link(gps, "read", nmea, "in");
    link(nmea, "out", log, "write");
    link(ping, "out", log, "write");
    m_edit->setName("gps logger");
    const QByteArray blob = m_edit->model();

    ConnectionEdit copy;
    QVERIFY(copy.setModel(blob));
    auto* copyView = copy.findChild<ConnectionView*>("blockView");
    QCOMPARE(copy.name(), QString("gps logger"));
    QCOMPARE(copy.findChild<QLineEdit*>("lineName")->text(), QString("gps logger"));
    QCOMPARE(describeBuses(copyView), describeBuses(view()));
    QCOMPARE(describeBlocks(copyView), describeBlocks(view()));
    // Index 3 is the fourth block added, so the order has to survive too. 2000000 appears as
    // 2e+06, as Qt's default number format writes it.
    QCOMPARE(describeBlocks(copyView).value(3), QString("3 SenderItem | ping | 2e+06 Hz"));
    QCOMPARE(copy.configuration(), m_edit->configuration());
    // Storing the copy again must give the same bytes, so nothing is lost, added or reordered.
    QCOMPARE(copy.model(), blob);
}

void TestConnectionEdit::modelIsLaidOutAsStored()
{
    DeviceItem* gps = m_edit->addDevice("gps", "/dev/gps");
    SenderItem* ping = view()->addSender("ping");
    BlockBusItem* bus = link(ping, "out", gps, "write");
    const QByteArray blob = m_edit->model();

    // Reads the blob with plain stream operators, without the dialog's loader, so that a layout
    // change made to both saving and loading can't go unnoticed.
    QDataStream stream(blob);
    QString name;
    qint32 buses = 0;
    QByteArray busBytes;
    qint32 blocks = 0;
    qint32 firstKind = 0;
    QByteArray firstBytes;
    qint32 secondKind = 0;
    QByteArray secondBytes;
    stream >> name >> buses >> busBytes >> blocks >> firstKind >> firstBytes >> secondKind
        >> secondBytes;
    QCOMPARE(stream.status(), QDataStream::Ok);
    QVERIFY(stream.atEnd());
    QCOMPARE(name, QString("link"));
    QCOMPARE(buses, 1);
    QCOMPARE(busBytes, bus->save());
    QCOMPARE(blocks, 2);
    QCOMPARE(firstKind, 1);
    QCOMPARE(firstBytes, gps->save());
    QCOMPARE(secondKind, 3);
    QCOMPARE(secondBytes, ping->save());
    // Big-endian: the bus count follows the name's length and its UTF-16 text.
    QCOMPARE(blob.mid(4 + 8, 4), QByteArray("\0\0\0\1", 4));
}

void TestConnectionEdit::unknownKindsAreSkippedWithoutBytes()
{
    Blob blob;
    blob.name = "stored";
    // Kinds 0, 4 and -7 carry no bytes after them. A loader that read a byte array there would
    // take the next kind for a length and lose the blocks behind it.
    blob.blocks << qMakePair(qint32(0), QByteArray())
                << qMakePair(qint32(1), savedBlock(new DeviceItem, "gps"))
                << qMakePair(qint32(4), QByteArray())
                << qMakePair(qint32(2), savedBlock(new FilterItem, "nmea"))
                << qMakePair(qint32(-7), QByteArray())
                << qMakePair(qint32(3), savedBlock(new SenderItem, "ping"));
    QVERIFY(m_edit->setModel(blob.bytes()));
    QCOMPARE(describeBlocks(view()),
        QStringList({ "1 DeviceItem | gps () | ", "2 FilterItem | nmea | None",
            "3 SenderItem | ping | 0 Hz" }));
    QCOMPARE(m_edit->name(), QString("stored"));
}

void TestConnectionEdit::badBlobsLoadSafely_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("readToTheEnd");
    QTest::addColumn<int>("blocks");

    // This dialog lives until the rows are made; they keep copies of its bytes. The bus is built
    // by hand below because link() works on m_edit, which is null at this time.
    ConnectionEdit source;
    source.setName("src");
    DeviceItem* gps = source.addDevice("gps", "/dev/gps");
    DeviceItem* log = source.addDevice("log", "/dev/log");
    auto* bus = new BlockBusItem(false);
    bus->setPoints(
        QPolygonF() << gps->pinByText("read")->scenePos() << log->pinByText("write")->scenePos());
    source.findChild<ConnectionView*>("blockView")->addItem(bus);
    const QByteArray good = source.model();

    // The name "src" takes 4 + 6 bytes. So 3 ends inside its length, 10 right behind the name and
    // 20 inside the first bus, after the bus count, the bus length and 2 bytes of its data; the
    // last cut lacks one byte. -1 leaves the number of surviving blocks open.
    for (int cut : { 0, 3, 10, 20, int(good.size()) / 2, int(good.size()) - 1 })
        QTest::addRow("cut at %d", cut) << good.left(cut) << false << -1;
    QTest::newRow("noise") << QByteArray(300, '\xa5') << false << 0;

    Blob manyBuses;
    manyBuses.name = "forged";
    manyBuses.buses << QByteArray("not a bus");
    QByteArray forgedBusCount = manyBuses.bytes();
    // name: 4 + 12 bytes, then the bus count
    forgedBusCount.replace(16, 4, QByteArray("\x7f\xff\xff\xff", 4));
    // One bus is there but 2147483647 are claimed, so the loader has to stop when the bytes run
    // out and can't go by the count alone.
    QTest::newRow("bus count far beyond the bytes") << forgedBusCount << false << 0;

    Blob manyBlocks;
    manyBlocks.blocks << qMakePair(qint32(1), savedBlock(new DeviceItem, "gps"));
    QByteArray forgedBlockCount = manyBlocks.bytes();
    forgedBlockCount.replace(8, 4, QByteArray("\x7f\xff\xff\xff", 4));
    // The one real block is read before the bytes run out and has to stay, although loading
    // reports failure.
    QTest::newRow("block count far beyond the bytes") << forgedBlockCount << false << 1;

    Blob wrongKind;
    // Filter bytes under the device kind and junk under the sender kind are both refused. Their
    // lengths are right, so reading goes on to the valid filter and ends with true and one block.
    wrongKind.blocks << qMakePair(qint32(1), savedBlock(new FilterItem, "nmea"))
                     << qMakePair(qint32(3), QByteArray("junk"))
                     << qMakePair(qint32(2), savedBlock(new FilterItem, "ok"));
    QTest::newRow("blocks their kind refuses") << wrongKind.bytes() << true << 1;

    Blob hugeArray = manyBlocks;
    QByteArray claimsMuch = hugeArray.bytes();
    // The block's byte array claims 2 GB.
    claimsMuch.replace(16, 4, QByteArray("\x7f\xff\xff\xf0", 4));
    QTest::newRow("byte array longer than the blob") << claimsMuch << false << 0;

    QByteArray hugeName;
    QDataStream(&hugeName, QIODevice::WriteOnly) << quint32(0x7ffffff0);
    QTest::newRow("name longer than the blob") << hugeName << false << 0;
}

void TestConnectionEdit::badBlobsLoadSafely()
{
    QFETCH(QByteArray, blob);
    QFETCH(bool, readToTheEnd);
    QFETCH(int, blocks);

    m_edit->addDevice("before", "/dev/before");
    QCOMPARE(m_edit->setModel(blob), readToTheEnd);
    if (blocks >= 0)
        QCOMPARE(view()->blocks().size(), blocks);
    // No half-made block: each one is of its kind, with its name.
    for (BlockItem* block : view()->blocks()) {
        auto* item = qobject_cast<ConnectionBlock*>(block);
        QVERIFY(item);
        QVERIFY(item->kind() >= 1 && item->kind() <= 3);
        QVERIFY(!block->propertyByName("name").value.toString().isEmpty());
    }
    // The device added at the start must be gone in all rows, so a failed load also drops the old
    // diagram.
    QVERIFY(!view()->findDevice("before"));

    // The dialog is still fully usable.
    QVERIFY(m_edit->connection());
    child<QLineEdit>("lineDevice")->setText("after");
    child<QLineEdit>("linePath")->setText("/dev/after");
    child<QPushButton>("buttonDeviceAdd")->click();
    QVERIFY(view()->findDevice("after"));
    QVERIFY(m_edit->configuration().contains("/dev/after"));
    ConnectionEdit again;
    QVERIFY(again.setModel(m_edit->model()));
    QCOMPARE(describeBlocks(again.findChild<ConnectionView*>("blockView")), describeBlocks(view()));
}

void TestConnectionEdit::emptyDiagramShowsTheNamedConnection()
{
    m_edit->setName("empty one");
    const QString config = m_edit->configuration();
    QVERIFY(config.contains("empty one"));
    QVERIFY(!config.contains("[device]"));
    QCOMPARE(child<QCodeEdit>("codeEdit")->toPlainText(), config);
    QCOMPARE(m_edit->name(), QString("empty one"));
    QVERIFY(m_edit->connection()->devicePaths().isEmpty());
}

void TestConnectionEdit::rebuildFollowsTheLinks_data()
{
    // Blocks: d = device "/dev/d" (and e = "/dev/e"), a and b = filters, s = sender.
    // Links: "from.pin>to.pin" separated by blanks.
    QTest::addColumn<QString>("links");
    QTest::addColumn<QStringList>("filters"); // "name<-source,source"
    QTest::addColumn<QStringList>("channels"); // "from=>to"
    // A filter counts when packets from a device can reach it; one fed by a sender alone stays
    // out.
    QTest::newRow("filter fed only by a sender") << "s.out>a.in" << QStringList() << QStringList();
    QTest::newRow("device, A, B") << "d.read>a.in a.out>b.in" << QStringList { "a<-/dev/d", "b<-a" }
                                  << QStringList();
    QTest::newRow("drawn backwards")
        << "b.in<a.out a.in<d.read" << QStringList { "a<-/dev/d", "b<-a" } << QStringList();
    // B back into A is refused by the core library: it would feed A its own packets.
    QTest::newRow("loop A, B, A") << "d.read>a.in a.out>b.in b.out>a.in"
                                  << QStringList { "a<-/dev/d", "b<-a" } << QStringList();
    QTest::newRow("device read to device write")
        << "d.read>e.write" << QStringList() << QStringList { "/dev/d=>/dev/e" };
    QTest::newRow("filter into a device")
        << "d.read>a.in a.out>e.write" << QStringList { "a<-/dev/d" }
        << QStringList { "a=>/dev/e" };
    QTest::newRow("filter reached from two devices")
        << "d.read>a.in e.read>a.in" << QStringList { "a<-/dev/d,/dev/e" } << QStringList();
    // Joining read to read or out to out leads from no output to an input, so neither becomes part
    // of the connection.
    QTest::newRow("pins of other texts")
        << "d.read>e.read a.out>b.out" << QStringList() << QStringList();
}

void TestConnectionEdit::rebuildFollowsTheLinks()
{
    QFETCH(QString, links);
    QFETCH(QStringList, filters);
    QFETCH(QStringList, channels);

    QMap<QString, BlockItem*> blocks;
    blocks["d"] = m_edit->addDevice("d", "/dev/d");
    blocks["e"] = m_edit->addDevice("e", "/dev/e");
    blocks["a"] = view()->addFilter("a");
    blocks["b"] = view()->addFilter("b");
    blocks["s"] = view()->addSender("s");
    for (const QString& linkText : links.split(' ')) {
        // In "b.in<a.out" the bus is drawn from b's input to a's output. The arrow changes just
        // the drawing order, so the rebuild has to tell the source by the pin texts.
        const bool backwards = linkText.contains('<');
        const QStringList ends = linkText.split(backwards ? '<' : '>');
        const QStringList from = ends.at(0).split('.');
        const QStringList to = ends.at(1).split('.');
        link(blocks.value(from.at(0)), from.at(1), blocks.value(to.at(0)), to.at(1));
    }
    m_edit->recreateConnection();

    ZiConnection* connection = m_edit->connection();
    QCOMPARE(toQt(connection->devicePaths()), QStringList({ "/dev/d", "/dev/e" }));
    QCOMPARE(connection->deviceNames.value(ZiString("d")), connection->device(ZiString("/dev/d")));
    QStringList seenFilters;
    // Builds "a<-/dev/d,/dev/e" for a filter with two sources. The order counts here, both of the
    // filters and of their sources.
    for (const QString& filter : toQt(connection->filterNames()))
        seenFilters << filter + "<-"
                + toQt(connection->filterSources(ZiString(filter.toLocal8Bit().constData())))
                      .join(',');
    QCOMPARE(seenFilters, filters);
    const QString config = m_edit->configuration();
    // The number is checked first; the loop finds the expected channels in any order, and the
    // equal count rules out extra ones.
    QCOMPARE(config.count("[channel]"), channels.size());
    for (const QString& channel : channels) {
        const QStringList ends = channel.split("=>");
        // \s* also spans line ends, so one pattern covers the section heading and its from and to
        // lines. escape() makes the names match literally.
        QVERIFY2(config.contains(QRegularExpression("\\[channel\\]\\s*from\\s*=\\s*"
                     + QRegularExpression::escape(ends.at(0)) + "\\s*to\\s*=\\s*"
                     + QRegularExpression::escape(ends.at(1)))),
            qPrintable(config));
    }
    QCOMPARE(child<QCodeEdit>("codeEdit")->toPlainText(), config);
}

void TestConnectionEdit::senderDataIsSetOnlyWhenGiven()
{
    DeviceItem* modem = m_edit->addDevice("modem", "/dev/modem");
    SenderItem* quiet = view()->addSender("quiet");
    SenderItem* talker = view()->addSender("talker");
    talker->addProperty(PropertyStorage::Property("data", QString(), QString("AT"), 0));
    talker->addProperty(PropertyStorage::Property("frequency", QString(), 5.5, 0));
    link(quiet, "out", modem, "write");
    link(talker, "out", modem, "write");
    m_edit->recreateConnection();

    const QString config = m_edit->configuration();
    // The two names are used to cut the configuration into sections, which needs quiet to be
    // written before talker, the order in which they were added. The check below also refuses -1
    // for a name that is missing.
    const int quietAt = config.indexOf("quiet");
    const int talkerAt = config.indexOf("talker");
    QVERIFY2(quietAt > 0 && talkerAt > quietAt, qPrintable(config));
    const QString quietSection = config.mid(quietAt, talkerAt - quietAt);
    // Spaces and tabs are listed instead of \s so that the match can't cross the line end: an
    // empty "data =" would otherwise match the first character of the next line.
    QVERIFY2(
        !quietSection.contains(QRegularExpression("data[ \t]*=[ \t]*\\S")), qPrintable(config));
    const QString talkerSection = config.mid(talkerAt);
    QVERIFY2(talkerSection.contains(QRegularExpression("data\\s*=\\s*AT")), qPrintable(config));
    // Frequencies reach the core library as whole numbers.
    QVERIFY2(
        talkerSection.contains(QRegularExpression("frequency\\s*=\\s*5\\b")), qPrintable(config));
}

void TestConnectionEdit::rebuildWhileLoadingChangesNothing()
{
    Blob blob;
    blob.name = "loaded";
    auto* device = new DeviceItem;
    device->addProperty(PropertyStorage::Property("device", QString(), QString("/dev/gps"), 0));
    device->addProperty(PropertyStorage::Property("mode", QString(), 1, 0));
    blob.blocks << qMakePair(qint32(1), savedBlock(device, "gps"));
    // A host reacting to the name while the diagram loads asks for a rebuild too early.
    const QString shownBefore = child<QCodeEdit>("codeEdit")->toPlainText();
    QVERIFY(shownBefore.contains("link"));
    ZiConnection* during = nullptr;
    ZiConnection* after = nullptr;
    QString shownDuring;
    // The name field changes while setModel() is still at work, which is the moment the test
    // needs. The pointers and the text taken around the early recreateConnection() must be
    // unchanged: it has to do nothing.
    connect(child<QLineEdit>("lineName"), &QLineEdit::textChanged, this, [&] {
        during = m_edit->connection();
        m_edit->recreateConnection();
        after = m_edit->connection();
        shownDuring = child<QCodeEdit>("codeEdit")->toPlainText();
    });
    QVERIFY(m_edit->setModel(blob.bytes()));
    // Makes sure that the handler ran at all; without it the two null pointers would compare
    // equal.
    QVERIFY(during);
    QCOMPARE(after, during);
    QCOMPARE(shownDuring, shownBefore);
    // Once loaded, the one rebuild at the end shows the stored diagram.
    QVERIFY(m_edit->configuration().contains("[device]"));
    QCOMPARE(child<QCodeEdit>("codeEdit")->toPlainText(), m_edit->configuration());
}

void TestConnectionEdit::drawingWithTheMouseRebuilds()
{
    m_edit->setName("drawn");
    m_edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_edit));
    child<QLineEdit>("lineDevice")->setText("gps");
    child<QLineEdit>("linePath")->setText("/dev/gps");
    child<QComboBox>("comboMode")->setCurrentIndex(0);
    child<QPushButton>("buttonDeviceAdd")->click();
    child<QLineEdit>("lineDevice")->setText("log");
    child<QLineEdit>("linePath")->setText("/tmp/drawn.log");
    child<QComboBox>("comboMode")->setCurrentIndex(1);
    child<QPushButton>("buttonDeviceAdd")->click();
    child<QLineEdit>("lineFilter")->setText("lines");
    child<QComboBox>("comboSplit")->setCurrentIndex(2);
    child<QLineEdit>("lineFooter")->setText("\\n");
    child<QPushButton>("buttonFilterAdd")->click();
    DeviceItem* gps = view()->findDevice("gps");
    DeviceItem* log = view()->findDevice("log");
    BlockItem* lines = view()->allByType(2).value(0);
    QVERIFY(gps && log && lines);
    // Scrolls before the pin positions are taken, since scrolling later would make them wrong.
    view()->centerOn(50, 50);
    QVERIFY(!m_edit->configuration().contains("[filter]"));

    // Moves in quarters of the way instead of jumping: for a distance of 100 the steps are 25, 50,
    // 75 and 100. The product comes before the division, so the last step lands exactly on the
    // target pin.
    auto drag = [this](const QPoint& from, const QPoint& to) {
        QWidget* port = view()->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(port, from + (to - from) * i / 4);
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    };
    drag(pinPoint(gps, "read"), pinPoint(lines, "in"));
    // The rebuild may come later from the event loop, so both drags are followed by polling; the
    // second one starts after the first has taken effect.
    QTRY_VERIFY(m_edit->configuration().contains("[filter]"));
    drag(pinPoint(lines, "out"), pinPoint(log, "write"));
    QTRY_VERIFY(m_edit->configuration().contains("[channel]"));

    const QString config = child<QCodeEdit>("codeEdit")->toPlainText();
    QCOMPARE(config, m_edit->configuration());
    QVERIFY(config.contains("lines"));
    QCOMPARE(
        toQt(m_edit->connection()->filterSources(ZiString("lines"))), QStringList { "/dev/gps" });
    QVERIFY(config.contains(QRegularExpression("from\\s*=\\s*lines\\s*to\\s*=\\s*/tmp/drawn.log")));
}

// Supplies main() with the QApplication that widgets need. The moc file is included at the end
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestConnectionEdit)
#include "connection_edit.moc"
