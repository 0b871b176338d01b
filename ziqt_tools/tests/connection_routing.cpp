/*
 * Builds small diagrams in a ConnectionView, draws buses with simulated mouse drags and checks the
 * resulting polylines against the blocks and texts around them. A data row supplies blocks, one
 * link and two moves; addBlock() places the blocks, drag() draws the link, and legibilityFaults()
 * is asked again after drawing and after each move. That function tests each run of a bus against
 * the rectangles gathered by keepOutAreas(). The remaining tests compare exact points, look for
 * overlap between two buses, and hold placeBlock() against a plain step-by-step search.
 */
#include "ziqt_connection_view.h"
#include "ziqt_device_item.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"

#include <jov_blockview/aligned_text_item.h>
#include <jov_blockview/block_bus_item.h>
#include <jov_blockview/block_pin_item.h>

#include <QtTest>

namespace {

// Kind 1 makes a device, 2 a filter and any other value a sender, as addBlock() reads it. The
// position is in scene coordinates.
struct PlacedBlock {
    int kind;
    QString name;
    QPointF at;
};

// from and to are indices into the block list of the same data row, and the pins are looked up by
// their text. The mouse drag starts at from, so it also fixes which end of the bus comes first.
struct Link {
    int from;
    QString fromPin;
    int to;
    QString toPin;
};

// block is an index into the row's block list, and to is an absolute scene position, not an
// offset.
struct Move {
    int block;
    QPointF to;
};

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope; that is why the unnamed
// namespace closes above and opens again below.
Q_DECLARE_METATYPE(QList<PlacedBlock>)
Q_DECLARE_METATYPE(Link)
Q_DECLARE_METATYPE(QList<Move>)

namespace {

// What a reader must be able to see: the blocks themselves and every text drawn with them.
QList<QPair<QString, QRectF>> keepOutAreas(const ConnectionView& view)
{
    QList<QPair<QString, QRectF>> areas;
    for (BlockItem* block : view.blocks()) {
        // The cast is unchecked: each block in the view must really be a ConnectionBlock, which
        // holds for the devices, filters and senders that addBlock() creates.
        auto* item = static_cast<ConnectionBlock*>(block);
        const QString name = block->propertyByName("name").value.toString();
        // Rectangles are mapped to the scene because bus points are compared with them there; an
        // item's own coordinates would ignore where it stands.
        areas.append({ name, block->mapRectToScene(block->mainRect()) });
        for (AlignedTextItem* text : { item->caption(), item->subtitle() })
            if (!text->text().isEmpty())
                areas.append({ name + " text " + text->text(), text->sceneBoundingRect() });
    }
    return areas;
}

// Only horizontal and vertical runs; one that merely touches an edge does not cross it.
bool crosses(const QPointF& a, const QPointF& b, const QRectF& rect)
{
    // Shrinking by half a unit on each side lets a run lie along an edge or end on it. For a
    // rectangle from y 0 to 80, a run at y 0 is clear while one at y 1 is inside.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The run must lie strictly between top and bottom, and its x range must reach into the
    // rectangle. With a rectangle from x 0 to 100, a run from -50 to 0 stays out because 0 is not
    // beyond 0.5; one from -50 to 20 crosses.
    if (a.y() == b.y())
        return a.y() > inner.top() && a.y() < inner.bottom() && qMax(a.x(), b.x()) > inner.left()
            && qMin(a.x(), b.x()) < inner.right();
    // Whatever is not horizontal is taken as vertical at a.x(), so callers must sort out slanted
    // runs first.
    return a.x() > inner.left() && a.x() < inner.right() && qMax(a.y(), b.y()) > inner.top()
        && qMin(a.y(), b.y()) < inner.bottom();
}

// Empty when every bus runs clear of all blocks and texts; otherwise what is wrong.
QString legibilityFaults(const ConnectionView& view)
{
    QStringList faults;
    const auto areas = keepOutAreas(view);
    for (BlockBusItem* bus : view.buses()) {
        const QPolygonF points = bus->points();
        // A run joins two neighbouring points, so n points give n - 1 runs, and a bus with fewer
        // than two points adds no fault.
        for (int i = 1; i < points.size(); ++i) {
            const QPointF a = points.at(i - 1);
            const QPointF b = points.at(i);
            if (a.x() != b.x() && a.y() != b.y()) {
                faults << QString("slanted run (%1, %2)-(%3, %4)")
                              .arg(a.x())
                              .arg(a.y())
                              .arg(b.x())
                              .arg(b.y());
                // A slanted run is a fault already, and crosses() would judge it by the x of one
                // end alone.
                continue;
            }
            for (const auto& [what, rect] : areas)
                if (crosses(a, b, rect))
                    faults << QString("run (%1, %2)-(%3, %4) crosses %5")
                                  .arg(a.x())
                                  .arg(a.y())
                                  .arg(b.x())
                                  .arg(b.y())
                                  .arg(what);
        }
    }
    return faults.join("; ");
}

BlockItem* addBlock(ConnectionView* view, const PlacedBlock& placed)
{
    BlockItem* block = nullptr;
    // The path carries no mode part, so the device opens for reading and writing and both its pins
    // can be used. Device names within one diagram must differ, since addDevice() hands back the
    // existing device for a name already taken.
    if (placed.kind == 1)
        block = view->addDevice(placed.name, "/dev/" + placed.name);
    else if (placed.kind == 2)
        block = view->addFilter(placed.name);
    else
        block = view->addSender(placed.name);
    // Set after adding, so that it replaces the place the view chose in the block's column.
    block->setPos(placed.at);
    return block;
}

} // namespace

class TestConnectionRouting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void busesStayClearOfBlocksAndTexts_data();
    void busesStayClearOfBlocksAndTexts();
    void busBetweenFacingPinsIsStraight();
    void crossedBusesTakeLanesOfTheirOwn();
    void placingAmongManyBlocksMatchesSteppingDown();

private:
    void drag(const QPoint& from, const QPoint& to);
    // The result depends on the current scroll position, so call it after centerOn() and not
    // before.
    QPoint viewPoint(const QPointF& scenePoint) const { return m_view->mapFromScene(scenePoint); }

    ConnectionView* m_view = nullptr;
};

void TestConnectionRouting::init()
{
    m_view = new ConnectionView;
    m_view->setMiniMap(false);
    m_view->setPinMulticonnect(true);
    m_view->resize(1000, 800);
    m_view->show();
    // Mouse events and the mapping to the viewport need a window that is really on screen with its
    // final size.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestConnectionRouting::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

// Sends the events to the viewport, where a graphics view receives its mouse input. The four moves
// land at a quarter, half, three quarters and the full way: from x 0 to 200 they are 50, 100, 150
// and 200.
void TestConnectionRouting::drag(const QPoint& from, const QPoint& to)
{
    QWidget* port = m_view->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(port, from + (to - from) * i / 4);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

void TestConnectionRouting::busesStayClearOfBlocksAndTexts_data()
{
    QTest::addColumn<QList<PlacedBlock>>("blocks");
    QTest::addColumn<Link>("link");
    QTest::addColumn<QList<Move>>("moves");

    // y grows downwards, so apart sends block 0 to the lower left and block 1 to the upper right.
    // swapped reverses the left-to-right order: block 0 ends at x 400 and block 1 at -100.
    const QList<Move> apart { { 0, QPointF(-300, 250) }, { 1, QPointF(300, -250) } };
    const QList<Move> swapped { { 0, QPointF(400, 0) }, { 1, QPointF(-100, 0) } };
    QTest::newRow("device read to filter in")
        << QList<PlacedBlock> { { 1, "gps", { 0, 0 } }, { 2, "nmea", { 200, 0 } } }
        << Link { 0, "read", 1, "in" } << apart;
    // Drawn straight, this bus ran beneath both blocks.
    QTest::newRow("filter out back to device write")
        << QList<PlacedBlock> { { 1, "gps", { 0, 0 } }, { 2, "nmea", { 200, 0 } } }
        << Link { 1, "out", 0, "write" } << swapped;
    QTest::newRow("sender out to device write")
        << QList<PlacedBlock> { { 3, "ping", { -200, 0 } }, { 1, "modem", { 0, 0 } } }
        << Link { 0, "out", 1, "write" } << swapped;
    QTest::newRow("device read to the device below")
        << QList<PlacedBlock> { { 1, "gps", { 0, 0 } }, { 1, "log", { 0, 100 } } }
        << Link { 0, "read", 1, "write" }
        << QList<Move> { { 1, QPointF(0, -150) }, { 0, QPointF(60, 300) } };
    QTest::newRow("filter chain in one column")
        << QList<PlacedBlock> { { 2, "frames", { 200, 0 } }, { 2, "packets", { 200, 100 } } }
        << Link { 0, "out", 1, "in" }
        << QList<Move> { { 0, QPointF(200, 200) }, { 1, QPointF(200, -100) } };
    // The block in the way has index 2; neither the link nor the moves name it, so it stays at x
    // 250 between the two linked ones.
    QTest::newRow("a third block in the way")
        << QList<PlacedBlock> { { 1, "gps", { 0, 0 } }, { 2, "last", { 500, 0 } },
               { 2, "a filter with a long caption", { 250, 0 } } }
        << Link { 0, "read", 1, "in" }
        << QList<Move> { { 1, QPointF(500, 40) }, { 0, QPointF(0, -40) } };
}

void TestConnectionRouting::busesStayClearOfBlocksAndTexts()
{
    QFETCH(QList<PlacedBlock>, blocks);
    QFETCH(Link, link);
    QFETCH(QList<Move>, moves);

    // Kept in the order of the data row, because link and moves refer to blocks by index.
    QList<BlockItem*> items;
    for (const PlacedBlock& placed : blocks)
        items.append(addBlock(m_view, placed));
    // An unscaled view of 1000 by 800 centred here spans about x -400 to 600 and y -400 to 400,
    // enough for the target of each row's first move.
    m_view->centerOn(100, 0);
    const QPoint from = viewPoint(items.at(link.from)->pinByText(link.fromPin)->scenePos());
    const QPoint to = viewPoint(items.at(link.to)->pinByText(link.toPin)->scenePos());
    drag(from, to);
    QCOMPARE(m_view->buses().size(), 1);
    BlockBusItem* bus = m_view->buses().first();
    QCOMPARE(bus->connectedBlocks().size(), 2);
    QVERIFY2(legibilityFaults(*m_view).isEmpty(), qPrintable(legibilityFaults(*m_view)));

    // The first move is made with the mouse, the second by the program.
    const Move& first = moves.at(0);
    BlockItem* moved = items.at(first.block);
    // Press and release carry the same offset of 10, so the block travels exactly from its old
    // position to first.to.
    drag(viewPoint(moved->pos() + QPointF(0, 10)), viewPoint(first.to + QPointF(0, 10)));
    QCOMPARE(moved->pos(), first.to);
    QVERIFY2(legibilityFaults(*m_view).isEmpty(), qPrintable(legibilityFaults(*m_view)));

    const Move& second = moves.at(1);
    // No event is processed between this call and the check, so the bus must already be rerouted
    // when setPos() returns.
    items.at(second.block)->setPos(second.to);
    QVERIFY2(legibilityFaults(*m_view).isEmpty(), qPrintable(legibilityFaults(*m_view)));
    // Both ends still meet the pins they were drawn to.
    QCOMPARE(bus->points().first(), items.at(link.from)->pinByText(link.fromPin)->scenePos());
    QCOMPARE(bus->points().last(), items.at(link.to)->pinByText(link.toPin)->scenePos());
}

void TestConnectionRouting::busBetweenFacingPinsIsStraight()
{
    BlockItem* device = addBlock(m_view, { 1, "gps", { 0, 0 } });
    BlockItem* filter = addBlock(m_view, { 2, "nmea", { 200, 0 } });
    m_view->centerOn(100, 0);
    drag(viewPoint(device->pinByText("read")->scenePos()),
        viewPoint(filter->pinByText("in")->scenePos()));
    // The whole polygon is compared, so even a spare point on the same straight line would fail.
    QCOMPARE(m_view->buses().first()->points(),
        QPolygonF() << device->pinByText("read")->scenePos()
                    << filter->pinByText("in")->scenePos());
}

void TestConnectionRouting::crossedBusesTakeLanesOfTheirOwn()
{
    // Each filter writes into the device of the other row: both buses come round to the
    // left of the devices, where one lane would serve both.
    BlockItem* upper = addBlock(m_view, { 1, "upper", { 0, 0 } });
    BlockItem* lower = addBlock(m_view, { 1, "lower", { 0, 100 } });
    BlockItem* first = addBlock(m_view, { 2, "first", { 200, 0 } });
    BlockItem* second = addBlock(m_view, { 2, "second", { 200, 100 } });
    m_view->centerOn(100, 50);
    drag(viewPoint(second->pinByText("out")->scenePos()),
        viewPoint(upper->pinByText("write")->scenePos()));
    drag(viewPoint(first->pinByText("out")->scenePos()),
        viewPoint(lower->pinByText("write")->scenePos()));
    QCOMPARE(m_view->buses().size(), 2);
    QVERIFY2(legibilityFaults(*m_view).isEmpty(), qPrintable(legibilityFaults(*m_view)));

    const QPolygonF a = m_view->buses().at(0)->points();
    const QPolygonF b = m_view->buses().at(1)->points();
    for (int i = 1; i < a.size(); ++i)
        for (int j = 1; j < b.size(); ++j) {
            const QLineF s(a.at(i - 1), a.at(i));
            const QLineF t(b.at(j - 1), b.at(j));
            // Stays 0 for runs that are perpendicular or on different lines, so buses may cross at
            // right angles. For runs on one line it becomes the smaller of the two ends minus the
            // larger of the two starts: 0 to 100 and 60 to 200 share 100 - 60 = 40 and fail, while
            // 0 to 100 and 100 to 200 share 0 and pass.
            qreal shared = 0;
            if (s.y1() == s.y2() && t.y1() == t.y2() && s.y1() == t.y1())
                shared = qMin(qMax(s.x1(), s.x2()), qMax(t.x1(), t.x2()))
                    - qMax(qMin(s.x1(), s.x2()), qMin(t.x1(), t.x2()));
            else if (s.x1() == s.x2() && t.x1() == t.x2() && s.x1() == t.x1())
                shared = qMin(qMax(s.y1(), s.y2()), qMax(t.y1(), t.y2()))
                    - qMax(qMin(s.y1(), s.y2()), qMin(t.y1(), t.y2()));
            QVERIFY2(shared <= 0,
                qPrintable(QString("runs %1 of the first and %2 of the second bus share %3")
                               .arg(i)
                               .arg(j)
                               .arg(shared)));
        }
}

void TestConnectionRouting::placingAmongManyBlocksMatchesSteppingDown()
{
    // Blocks of a column at uneven heights and a few beside it; the new block must end where
    // stepping one grid step at a time would leave it.
    QList<BlockItem*> others;
    // Must equal the grid step of the view, which init() leaves at its default; otherwise the
    // expected positions do not apply.
    const qreal g = 10;
    // The heights are not sorted: 260 follows 400 and 333 comes last, so a search that relies on
    // the order of the list would be caught.
    const QList<QPointF> where { { 0, 0 }, { 0, 85 }, { 0, 170 }, { 40, 400 }, { 0, 260 },
        { 500, 90 }, { -150, 520 }, { 0, 333 } };
    for (const QPointF& at : where) {
        auto* block = new DeviceItem;
        block->setPos(at);
        // Added straight to the scene, which takes ownership, so that the view does not place the
        // block anew.
        m_view->scene()->addItem(block);
        others.append(block);
    }
    // Works out the expected position on copies and leaves the item where it is, so placeBlock()
    // starts from the same point.
    auto stepped = [&](BlockItem* item) {
        QPointF at = item->pos();
        auto overlaps = [&](const QRectF& rect) {
            for (BlockItem* other : others)
                if (rect.intersects(other->sceneBoundingRect()))
                    return true;
            return false;
        };
        QRectF rect = item->sceneBoundingRect();
        while (overlaps(rect)) {
            rect.translate(0, g);
            at.ry() += g;
        }
        // The two extra steps are added in every case: a start that overlaps nothing still ends 20
        // lower.
        return at + QPointF(0, 2 * g);
    };
    for (const QPointF& start : { QPointF(0, 0), QPointF(130, 50), QPointF(0, 600) }) {
        // Lives on the stack and never joins the scene; the blocks to avoid are passed to
        // placeBlock() explicitly.
        DeviceItem item;
        item.setPos(start);
        const QPointF expected = stepped(&item);
        m_view->placeBlock(&item, others);
        QCOMPARE(item.pos(), expected);
    }
}

QTEST_MAIN(TestConnectionRouting)
#include "connection_routing.moc"
