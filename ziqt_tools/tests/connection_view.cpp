/*
 * Checks how a ConnectionView adds, stacks, finds, joins, moves, deletes and stores its blocks and
 * buses. init() gives each test a fresh view that is not yet shown, and tests that use the mouse
 * show it first and wait for the window. Drags go from pin to pin through pinPoint() and drag(),
 * and signal spies count the actions they cause. For storage, saveDiagram() turns a view into byte
 * arrays, loadDiagram() fills another view from them, and describeBuses() puts the links into text
 * so that both can be compared.
 */
#include "ziqt_connection_view.h"
#include "ziqt_device_item.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"

#include <jov_blockview/aligned_text_item.h>
#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_pin_item.h>

#include <QSignalSpy>
#include <QtTest>

namespace {

// A small diagram saved block by block and bus by bus, as the connection editor stores it.
struct SavedDiagram {
    QList<QByteArray> buses;
    // The kind is kept beside the bytes because the class to construct must be known before load()
    // can be called.
    QList<QPair<int, QByteArray>> blocks;
};

SavedDiagram saveDiagram(const ConnectionView& view)
{
    SavedDiagram saved;
    for (BlockBusItem* bus : view.buses())
        saved.buses.append(bus->save());
    for (BlockItem* block : view.blocks())
        saved.blocks.append({ block->propertyByName("__type").value.toInt(), block->save() });
    return saved;
}

// The caller owns the returned block even when loading failed, and must check the flag. rename()
// comes after load(), as it follows addProperty() elsewhere here, so that the texts match the
// properties just read.
template <typename Block> BlockItem* loadAs(const QByteArray& bytes, bool* loaded)
{
    auto* block = new Block;
    *loaded = block->load(bytes);
    block->rename();
    return block;
}

// Any kind other than 1 or 2 is built as a sender, matching the numbers the view uses in
// allByType().
BlockItem* loadBlock(int kind, const QByteArray& bytes, bool* loaded)
{
    if (kind == 1)
        return loadAs<DeviceItem>(bytes, loaded);
    if (kind == 2)
        return loadAs<FilterItem>(bytes, loaded);
    return loadAs<SenderItem>(bytes, loaded);
}

// Returns how many buses and blocks were loaded, counted together. An item that fails to load is
// skipped and the rest still go in.
int loadDiagram(ConnectionView* view, const SavedDiagram& saved)
{
    int loaded = 0;
    for (const QByteArray& bytes : saved.buses) {
        auto* bus = new BlockBusItem(false);
        if (bus->load(bytes)) {
            view->addItem(bus);
            ++loaded;
        } else {
            // A bus that failed never reached the view, so nothing else would free it.
            delete bus;
        }
    }
    for (const auto& [kind, bytes] : saved.blocks) {
        bool ok = false;
        BlockItem* block = loadBlock(kind, bytes, &ok);
        if (ok) {
            view->addItem(block);
            ++loaded;
        } else {
            delete block;
        }
    }
    // Comes last because it joins buses to blocks, and both must be in the view by then.
    view->reconnectAll();
    return loaded;
}

// "name.pin -> name.pin" for every bus, so that two diagrams can be compared.
QStringList describeBuses(const ConnectionView& view)
{
    QStringList links;
    for (BlockBusItem* bus : view.buses()) {
        // The ends follow the order of connectedBlocks(), so a bus with its ends reversed gives a
        // different text. Each connected block must have a pin on the bus, since the result of
        // pinAtBus() is used unchecked; a bus without blocks gives an empty entry.
        QStringList ends;
        for (BlockItem* block : bus->connectedBlocks())
            ends << block->propertyByName("name").value.toString() + "."
                    + block->pinAtBus(bus)->text();
        links << ends.join(" -> ");
    }
    return links;
}

} // namespace

class TestConnectionView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addDeviceSplitsTheFullPath();
    void deviceNamesAreUniqueOthersAreNot();
    void blocksAreStackedInTheirColumn_data();
    void blocksAreStackedInTheirColumn();
    void findDeviceLooksAtDevicesOnly();
    void everyBusIsTwoPixelsWide();

    void drawingFromReadToInJoinsDeviceAndFilter();
    void movingABlockDragsItsBuses();
    void deleteKeyRemovesTheSelection();
    void diagramSurvivesSaveAndLoad();
    void truncatedBlocksLoadNothing();

private:
    // Gives viewport coordinates that hold only until the block moves or the view scrolls, so take
    // them right before the drag.
    QPoint pinPoint(BlockItem* block, const QString& text) const;
    void drag(const QPoint& from, const QPoint& to);

    ConnectionView* m_view = nullptr;
};

void TestConnectionView::init()
{
    m_view = new ConnectionView;
    m_view->setMiniMap(false);
    m_view->setPinMulticonnect(true);
    // The view is not shown here; tests that only add and look up blocks work without a window.
    m_view->resize(m_view->sizeHint());
}

void TestConnectionView::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

QPoint TestConnectionView::pinPoint(BlockItem* block, const QString& text) const
{
    return m_view->mapFromScene(block->pinByText(text)->scenePos());
}

// Two moves, to the middle and then to the end, so that the view sees real motion between press
// and release.
void TestConnectionView::drag(const QPoint& from, const QPoint& to)
{
    QWidget* port = m_view->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, (from + to) / 2);
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

void TestConnectionView::addDeviceSplitsTheFullPath()
{
    QCOMPARE(m_view->sizeHint(), QSize(800, 600));
    // The part after the bar is the mode: ro gives 1 and the short name in the caption, while the
    // path keeps only what stands before the bar.
    DeviceItem* gps = m_view->addDevice("gps", "/dev/ttyUSB0|ro");
    QVERIFY(gps);
    QCOMPARE(gps->scene(), m_view->scene());
    QCOMPARE(gps->name(), QString("gps"));
    QCOMPARE(gps->path(), QString("/dev/ttyUSB0"));
    QCOMPARE(gps->mode(), 1);
    QCOMPARE(gps->propertyByName("disconnectTimeout").value, QVariant(3.0));
    QCOMPARE(gps->caption()->text(), QString("gps (ro)"));
    QCOMPARE(gps->subtitle()->text(), QString("/dev/ttyUSB0"));
    // A device opened read-only hides its write pin, so no bus can be meant for it.
    QVERIFY(!gps->pinByText("write")->isVisible());

    // Without a mode part a device is opened for reading and writing.
    DeviceItem* log = m_view->addDevice("log", "/var/log/gps.log");
    QCOMPARE(log->path(), QString("/var/log/gps.log"));
    QCOMPARE(log->mode(), 3);
    QCOMPARE(log->caption()->text(), QString("log (rw)"));
}

void TestConnectionView::deviceNamesAreUniqueOthersAreNot()
{
    DeviceItem* first = m_view->addDevice("gps", "/dev/ttyUSB0|ro");
    // The name is taken, so the existing device comes back and the new path and mode are dropped;
    // the checks below prove that nothing was overwritten.
    DeviceItem* again = m_view->addDevice("gps", "tcp:10.0.0.1:5000|rw");
    QCOMPARE(again, first);
    QCOMPARE(first->path(), QString("/dev/ttyUSB0"));
    QCOMPARE(first->mode(), 1);
    QCOMPARE(m_view->blocks().size(), 1);
    QVERIFY(m_view->addDevice("GPS", "/dev/ttyUSB1") != first); // names are case-sensitive

    FilterItem* filter = m_view->addFilter("nmea");
    QVERIFY(m_view->addFilter("nmea") != filter);
    SenderItem* sender = m_view->addSender("ping");
    QVERIFY(m_view->addSender("ping") != sender);
    // Two devices (gps and GPS), two filters and two senders: the repeated gps added none.
    QCOMPARE(m_view->blocks().size(), 6);
    QCOMPARE(filter->name(), QString("nmea"));
    QCOMPARE(filter->propertyByName("disconnectTimeout").value, QVariant(3.0));
    QCOMPARE(filter->caption()->text(), QString("nmea"));
    QCOMPARE(sender->properties().size(), 2);
    // No frequency property has been added, and the subtitle then reads as zero.
    QCOMPARE(sender->subtitle()->text(), QString("0 Hz"));
    QCOMPARE(m_view->allByType(2).size(), 2);
    // Exactly two senders are expected, with the one added first in front.
    QCOMPARE(m_view->allByType(3), (QList<BlockItem*> { sender, m_view->allByType(3).last() }));
    QVERIFY(m_view->allByType(4).isEmpty());
}

void TestConnectionView::blocksAreStackedInTheirColumn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("gridStep");
    QTest::addColumn<double>("x");
    // Expected y of the first, second and third block of the kind. With steps of 10 the third
    // passes the first and then the second, which it clears after 18 steps (180 = 100 + 80); two
    // more make 200.
    QTest::addColumn<QList<double>>("ys");
    // Blocks are 80 high: the second clears the first after 8 steps of 10 (touching edges do
    // not overlap) and goes two more; the third must also clear the second.
    QTest::newRow("devices") << 1 << 10.0 << 0.0 << QList<double> { 0, 100, 200 };
    QTest::newRow("filters") << 2 << 10.0 << 200.0 << QList<double> { 0, 100, 200 };
    QTest::newRow("senders") << 3 << 10.0 << -200.0 << QList<double> { 0, 100, 200 };
    // With steps of 15 the second needs 6 steps (90), the third 14 (210), each plus two.
    QTest::newRow("devices, step 15") << 1 << 15.0 << 0.0 << QList<double> { 0, 120, 240 };
}

void TestConnectionView::blocksAreStackedInTheirColumn()
{
    QFETCH(int, kind);
    QFETCH(double, gridStep);
    QFETCH(double, x);
    QFETCH(QList<double>, ys);
    // Has to precede the first block, because the step is used at the moment a block is placed.
    m_view->setGridStep(gridStep);
    QCOMPARE(m_view->gridStep(), gridStep);
    // The return type is spelled out because the three branches return pointers to different
    // classes, which a lambda cannot deduce to one type.
    auto addOfKind = [this](int blockKind, const QString& name) -> BlockItem* {
        if (blockKind == 1)
            return m_view->addDevice(name, "/dev/null");
        if (blockKind == 2)
            return m_view->addFilter(name);
        return m_view->addSender(name);
    };
    // Blocks of the other kinds stand in their own columns and do not push these down.
    for (int other = 1; other <= 3; ++other)
        if (other != kind)
            addOfKind(other, "other");
    // The numbered names matter for devices: with a repeated name addDevice() would return the
    // earlier block and nothing would be stacked.
    for (int i = 0; i < ys.size(); ++i)
        QCOMPARE(addOfKind(kind, QString("block %1").arg(i))->pos(), QPointF(x, ys.at(i)));
}

void TestConnectionView::findDeviceLooksAtDevicesOnly()
{
    FilterItem* filter = m_view->addFilter("gps");
    SenderItem* sender = m_view->addSender("gps");
    // A filter and a sender already carry the name, yet neither counts as a device.
    QVERIFY(!m_view->findDevice("gps"));
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0");
    // Pointers to sibling classes cannot be compared directly, hence the casts to the common base.
    QVERIFY(static_cast<BlockItem*>(device) != filter);
    QVERIFY(static_cast<BlockItem*>(device) != sender);
    QCOMPARE(m_view->findDevice("gps"), device);
    QVERIFY(!m_view->findDevice("Gps"));
    QVERIFY(!m_view->findDevice(QString()));

    // A block that only says it is a device is not handed out as one.
    auto* impostor = new FilterItem;
    // The properties claim kind 1 while the object stays a FilterItem. Handing it out as a
    // DeviceItem pointer would be undefined behaviour, so the lookup has to rest on more than this
    // property.
    impostor->addProperty(PropertyStorage::Property("__type", "", 1, 0));
    impostor->addProperty(PropertyStorage::Property("name", "", "tty", 0));
    m_view->addItem(impostor);
    QVERIFY(!m_view->findDevice("tty"));
    // addDevice() must not take the impostor for an existing device of that name either.
    QVERIFY(m_view->addDevice("tty", "/dev/ttyS0") != static_cast<BlockItem*>(impostor));
}

void TestConnectionView::everyBusIsTwoPixelsWide()
{
    auto* added = new BlockBusItem(false);
    // A new bus starts with 1, so the 2 seen after addItem() was set by the view.
    QCOMPARE(added->attribute(), 1);
    m_view->addItem(added);
    QCOMPARE(added->attribute(), 2);

    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0");
    FilterItem* filter = m_view->addFilter("nmea");
    drag(pinPoint(device, "read"), pinPoint(filter, "in"));
    // One bus was added by hand and one drawn with the mouse; the loop covers both ways a bus can
    // enter the view.
    QCOMPARE(m_view->buses().size(), 2);
    for (BlockBusItem* bus : m_view->buses())
        QCOMPARE(bus->attribute(), 2);
}

void TestConnectionView::drawingFromReadToInJoinsDeviceAndFilter()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0");
    FilterItem* filter = m_view->addFilter("nmea");
    // Created after the blocks are in, so that only the action of the drag is counted.
    QSignalSpy actions(m_view, &BlockView::actionEvent);

    drag(pinPoint(device, "read"), pinPoint(filter, "in"));

    QCOMPARE(m_view->buses().size(), 1);
    BlockBusItem* bus = m_view->buses().first();
    // The order is part of the check: the block where the drag began comes first. The lines after
    // it look at the same link from the side of the pins.
    QCOMPARE(bus->connectedBlocks(), (QList<BlockItem*> { device, filter }));
    QCOMPARE(device->pinAtBus(bus)->text(), QString("read"));
    QCOMPARE(filter->pinAtBus(bus)->text(), QString("in"));
    QCOMPARE(device->pinByText("read")->buses(), QList<BlockBusItem*> { bus });
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::BusAdd);
}

void TestConnectionView::movingABlockDragsItsBuses()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0");
    FilterItem* filter = m_view->addFilter("nmea");
    SenderItem* sender = m_view->addSender("ping");
    drag(pinPoint(device, "read"), pinPoint(filter, "in"));
    drag(pinPoint(sender, "out"), pinPoint(device, "write"));
    QCOMPARE(m_view->buses().size(), 2);
    // Starts after both buses are drawn, which keeps their BusAdd actions out of the count.
    QSignalSpy actions(m_view, &BlockView::actionEvent);

    const QPointF start = device->pos();
    // Grabs the block beside its centre line, at x -30, and releases it 150 lower at the same x.
    drag(m_view->mapFromScene(start + QPointF(-30, 10)),
        m_view->mapFromScene(start + QPointF(-30, 160)));

    // Asks for 140 of the 150 units dragged, which leaves ten units of play in where the block
    // settles.
    QVERIFY(device->pos().y() >= start.y() + 140);
    for (BlockBusItem* bus : m_view->buses()) {
        QVERIFY(bus->connectedBlocks().contains(device));
        const QPointF end = device->pinAtBus(bus)->scenePos();
        // The device is the first end of the bus to the filter but the last end of the one from
        // the sender, so either end may match.
        QVERIFY(bus->points().first() == end || bus->points().last() == end);
    }
    // The drag has two mouse moves but must report one BlockMove for the whole gesture.
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::BlockMove);
}

void TestConnectionView::deleteKeyRemovesTheSelection()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0");
    FilterItem* filter = m_view->addFilter("nmea");
    SenderItem* sender = m_view->addSender("ping");
    drag(pinPoint(device, "read"), pinPoint(filter, "in"));
    QSignalSpy actions(m_view, &BlockView::actionEvent);

    // A plain click selects the filter alone; the click with Ctrl adds the sender to the
    // selection.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->mapFromScene(filter->pos()));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier,
        m_view->mapFromScene(sender->pos()));
    QCOMPARE(m_view->selectedBlocks().size(), 2);
    QTest::keyClick(m_view, Qt::Key_Delete);

    QCOMPARE(m_view->blocks(), QList<BlockItem*> { device });
    // The bus was not selected, yet it goes with the filter it hung on, and the device's pin must
    // forget it too.
    QVERIFY(m_view->buses().isEmpty());
    QVERIFY(device->pinByText("read")->buses().isEmpty());
    // Two blocks and a bus disappear, but they are reported as a single Remove.
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::Remove);
    // Handles whatever the removal left in the event queue while the view still exists, before
    // cleanup() deletes it.
    QCoreApplication::processEvents();
}

void TestConnectionView::diagramSurvivesSaveAndLoad()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0|rw");
    FilterItem* filter = m_view->addFilter("nmea");
    SenderItem* sender = m_view->addSender("ping");
    // An integer, a string and two fractional numbers go through the bytes, so each of these value
    // types is tried.
    filter->addProperty(PropertyStorage::Property("mode", "", 3, 0));
    filter->addProperty(PropertyStorage::Property("header", "", "$GP", 0));
    filter->addProperty(PropertyStorage::Property("timeout", "", 2.75, 0));
    // Brings the caption and subtitle in line with the added properties, since these texts are
    // compared after loading.
    filter->rename();
    sender->addProperty(PropertyStorage::Property("frequency", "", 10.5, 0));
    sender->rename();
    drag(pinPoint(device, "read"), pinPoint(filter, "in"));
    drag(pinPoint(sender, "out"), pinPoint(device, "write"));
    // Moves the device off the place addDevice() gave it, so a load that ignored the saved
    // position would show.
    device->setPos(device->pos() + QPointF(0, 50));
    const SavedDiagram saved = saveDiagram(*m_view);

    ConnectionView copy;
    // Two buses and three blocks make five.
    QCOMPARE(loadDiagram(&copy, saved), 5);
    QCOMPARE(copy.blocks().size(), 3);
    // Blocks are paired by index, so the copy must also keep their order.
    for (int i = 0; i < 3; ++i) {
        auto* original = static_cast<ConnectionBlock*>(m_view->blocks().at(i));
        auto* loaded = static_cast<ConnectionBlock*>(copy.blocks().at(i));
        QCOMPARE(loaded->kind(), original->kind());
        QCOMPARE(loaded->pos(), original->pos());
        QCOMPARE(loaded->size(), original->size());
        QCOMPARE(loaded->color(), original->color());
        QCOMPARE(loaded->caption()->text(), original->caption()->text());
        QCOMPARE(loaded->subtitle()->text(), original->subtitle()->text());
        // Saving the copy must give the same bytes, which also covers properties not compared one
        // by one above.
        QCOMPARE(loaded->save(), original->save());
    }
    QCOMPARE(static_cast<FilterItem*>(copy.allByType(2).first())->timeout(), 2.75);
    QCOMPARE(describeBuses(copy), describeBuses(*m_view));
    // The literal list is needed as well: two empty or equally wrong descriptions would pass the
    // comparison above.
    QCOMPARE(describeBuses(copy), (QStringList { "gps.read -> nmea.in", "ping.out -> gps.write" }));
    for (BlockBusItem* bus : copy.buses())
        QCOMPARE(bus->attribute(), 2);
}

void TestConnectionView::truncatedBlocksLoadNothing()
{
    DeviceItem* device = m_view->addDevice("gps", "/dev/ttyUSB0");
    m_view->addFilter("nmea");
    m_view->addSender("ping");
    const SavedDiagram saved = saveDiagram(*m_view);
    for (const auto& [kind, bytes] : saved.blocks) {
        // Tries prefixes of 0, 7, 14 and so on bytes, each shorter than the full data. The flag
        // starts as true, so a refusal has to be written by load().
        for (int cut = 0; cut < bytes.size(); cut += 7) {
            bool loaded = true;
            // The block never joins a scene, so the smart pointer frees it at the end of each
            // round.
            std::unique_ptr<BlockItem> block(loadBlock(kind, bytes.left(cut), &loaded));
            QVERIFY(!loaded);
            // A failed load must leave no properties behind, not even those that stood complete
            // before the cut.
            QCOMPARE(block->properties().size(), 1); // only the kind it was built with
        }
    }
    // Drops just the last byte of each block, the smallest cut there is. No bus was drawn, so the
    // expected 0 is about the blocks alone.
    SavedDiagram cut = saved;
    for (auto& block : cut.blocks)
        block.second.chop(1);
    ConnectionView empty;
    QCOMPARE(loadDiagram(&empty, cut), 0);
    QVERIFY(empty.blocks().isEmpty());
    QCOMPARE(device->name(), QString("gps"));
}

QTEST_MAIN(TestConnectionView)
#include "connection_view.moc"
