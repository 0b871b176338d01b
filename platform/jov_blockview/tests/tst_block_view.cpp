/*
 * Drives a shown BlockView with simulated mouse, wheel and key events and checks the resulting
 * blocks, buses, reported actions and undo stack; the later tests feed saved bytes, whole and
 * damaged, back into items. Every test starts from the diagram init builds: m_a on the left, m_b
 * on the right and the scene origin in the middle of the view. Small helpers turn scene positions
 * into viewport pixels, so a test can name places in scene coordinates. The tests with forged
 * bytes patch saved data at fixed offsets, so a change of the saved layout must be followed there.
 */
#include "jov_blockview/aligned_text_item.h"
#include "jov_blockview/block_bus_item.h"
#include "jov_blockview/block_item.h"
#include "jov_blockview/block_pin_item.h"
#include "jov_blockview/block_view.h"

#include <QGraphicsSimpleTextItem>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

// The diagram editor as a person uses it: mouse and keys on a shown view.
class TestBlockView : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after every test slot, and again for every data row, so
    // no test sees what an earlier one left.
    void init();
    void cleanup();

    void dragFromPinToPinDrawsOneBus();
    void releasingOnEmptySpaceBendsTheBus();
    void escapeAbandonsTheBusBeingDrawn();
    void singleConnectPinTakesOneBus();
    void draggingABusEndReconnectsIt();
    void movingABlockDragsItsBusesAndSnaps();
    void movingABlockRepaintsWhereItsDecorationWas();
    void movingABlockKeepsTheBendsPlacedByHand();
    // A slot whose name ends in _data fills the table for the slot of the same name, which then
    // runs once per row.
    void blocksFarAwayOrATinyGridStillJoin_data();
    void blocksFarAwayOrATinyGridStillJoin();
    void rubberBandAndCtrlClickSelect();
    void deleteKeyRemovesSelectionAndItsBuses();
    void doubleClickAddsAndRemovesBends();
    void wheelZoomsAndMiddleButtonPans();
    void fitShowsTheWholeDiagram();
    void undoAndRedoEachEdit_data();
    void undoAndRedoEachEdit();
    void undoStackLifecycle();
    void miniMapOption();

    void blockSaveLoadRoundTrip();
    void busSaveLoadRoundTripAndReconnect();
    void busesOfTheFirstLayoutStillLoad();
    void truncatedOrForeignBytesAreRejected_data();
    void truncatedOrForeignBytesAreRejected();
    void nestedVariantsAreNotRead();
    void forgedListCountIsNotTrusted();

    void propertiesReplaceInPlace();
    void alignedTextKeepsItsAnchor();

private:
    BlockItem* makeBlock(const QPointF& at);
    QPoint viewPoint(const QPointF& scenePoint) const;
    QPoint pinPoint(BlockItem* block, const QString& text) const;
    void drag(const QPoint& from, const QPoint& to, Qt::MouseButton button = Qt::LeftButton);

    BlockView* m_view = nullptr;
    // The view holds both blocks after makeBlock; these are plain pointers that must not be used
    // once the view or its undo stack has deleted the blocks.
    BlockItem* m_a = nullptr;
    BlockItem* m_b = nullptr;
    // Records what the view reports: argument 0 of an entry is the action, argument 1 the list of
    // items it concerns.
    QSignalSpy* m_actions = nullptr;
};

// Gives each block the same size and one pin on either side, so tests can address pins as "in" and
// "out". The block is handed to the view, and callers keep only a pointer to it.
BlockItem* TestBlockView::makeBlock(const QPointF& at)
{
    auto* block = new BlockItem;
    block->_resize(QSizeF(100, 60));
    block->addPin(Qt::AlignLeft, 0, "in", true);
    block->addPin(Qt::AlignRight, 0, "out", true);
    block->setPos(at);
    m_view->addItem(block);
    return block;
}

// Builds the diagram first and the spy last, so that adding the two blocks is not counted among
// the actions a test checks.
void TestBlockView::init()
{
    m_view = new BlockView;
    m_view->resize(800, 600);
    m_view->setMiniMap(false);
    m_a = makeBlock(QPointF(-150, 0));
    m_b = makeBlock(QPointF(150, 0));
    m_view->show();
    // Mouse positions depend on the final viewport size, so centring waits until the window is
    // really shown. If this check fails, init returns early and m_actions stays null.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    m_view->centerOn(0, 0);
    m_actions = new QSignalSpy(m_view, &BlockView::actionEvent);
}

// Deletes the spy before the view it listens to, and resets the pointers so that none is left
// dangling between tests. The blocks are not deleted here because they were handed to the view.
void TestBlockView::cleanup()
{
    delete m_actions;
    delete m_view;
    m_actions = nullptr;
    m_view = nullptr;
}

QPoint TestBlockView::viewPoint(const QPointF& scenePoint) const
{
    // The result is rounded to whole pixels; tests that compare exact scene points therefore use
    // positions that survive the way there and back at zoom 1.
    return m_view->mapFromScene(scenePoint);
}

// The pin must exist: the result of pinByText is used without a check. The position is taken anew
// at each call, so it follows a block that has moved.
QPoint TestBlockView::pinPoint(BlockItem* block, const QString& text) const
{
    return viewPoint(block->pinByText(text)->scenePos());
}

// Presses, moves in four steps and releases, as a hand would, so that code reacting to
// intermediate moves runs too.
void TestBlockView::drag(const QPoint& from, const QPoint& to, Qt::MouseButton button)
{
    QWidget* port = m_view->viewport();
    QTest::mousePress(port, button, {}, from);
    // Dividing a QPoint rounds each coordinate: a way of (43, 77) gives steps of (11, 19), and
    // four of them would end at (44, 76).
    const QPoint step = (to - from) / 4;
    for (int i = 1; i < 4; ++i)
        QTest::mouseMove(port, from + step * i);
    // The last move goes to the exact target, which makes up for the rounding of the steps.
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, button, {}, to);
}

void TestBlockView::dragFromPinToPinDrawsOneBus()
{
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));

    QCOMPARE(m_view->buses().size(), 1);
    BlockBusItem* bus = m_view->buses().first();
    // The order matters: the block where the drag began comes first.
    QCOMPARE(bus->connectedBlocks(), (QList<BlockItem*> { m_a, m_b }));
    QCOMPARE(m_a->pinAtBus(bus)->text(), QString("out"));
    QCOMPARE(m_b->pinAtBus(bus)->text(), QString("in"));
    QCOMPARE(m_b->pinByText("in")->buses(), QList<BlockBusItem*> { bus });
    QCOMPARE(bus->points().first(), m_a->pinByText("out")->scenePos());
    QCOMPARE(bus->points().last(), m_b->pinByText("in")->scenePos());
    // The whole gesture is reported once, not once per mouse move.
    QCOMPARE(m_actions->size(), 1);
    QCOMPARE(m_actions->at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::BusAdd);
    QCOMPARE(m_actions->at(0).at(1).value<QList<QGraphicsItem*>>(), QList<QGraphicsItem*> { bus });
}

void TestBlockView::releasingOnEmptySpaceBendsTheBus()
{
    QWidget* port = m_view->viewport();
    const QPoint bend = viewPoint(QPointF(0, 100));
    drag(pinPoint(m_a, "out"), bend);
    // A bus that hangs on one pin only is still being drawn, so nothing has been reported yet.
    QCOMPARE(m_actions->size(), 0);
    // No button is held here: the unfinished bus goes on following the mouse between the two
    // gestures, and the click on the pin completes it.
    QTest::mouseMove(port, pinPoint(m_b, "in"));
    QTest::mouseClick(port, Qt::LeftButton, {}, pinPoint(m_b, "in"));

    QCOMPARE(m_view->buses().size(), 1);
    BlockBusItem* bus = m_view->buses().first();
    // The bend stays where it was put; the ways to it from both pins are routed.
    QCOMPARE(bus->handBendCount(), 1);
    // The expected bend is computed from the pixel that was really hit and then snapped, so the
    // check does not depend on how viewPoint rounded.
    const QPolygonF points = bus->points();
    QVERIFY(points.contains(m_view->snapToGrid(m_view->mapToScene(bend))));
    QCOMPARE(points.first(), m_a->pinByText("out")->scenePos());
    QCOMPARE(points.last(), m_b->pinByText("in")->scenePos());
    for (int i = 1; i < points.size(); ++i)
        QVERIFY2(
            points.at(i).x() == points.at(i - 1).x() || points.at(i).y() == points.at(i - 1).y(),
            "segments run horizontally or vertically");
    // Two gestures, a drag and a click, still make one reported edit.
    QCOMPARE(m_actions->size(), 1);
}

void TestBlockView::escapeAbandonsTheBusBeingDrawn()
{
    // The release on empty space leaves a bus with one joined end and a bend, which gives Escape
    // something to undo on the pin as well as in the view.
    drag(pinPoint(m_a, "out"), viewPoint(QPointF(0, 100)));
    QTest::keyClick(m_view, Qt::Key_Escape);
    QVERIFY(m_view->buses().isEmpty());
    QVERIFY(m_a->pinByText("out")->buses().isEmpty());
    QCOMPARE(m_actions->size(), 0);
}

void TestBlockView::singleConnectPinTakesOneBus()
{
    // The third block stands below m_b, clear of the straight line between m_a and m_b.
    BlockItem* c = makeBlock(QPointF(150, 150));
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    QCOMPARE(m_view->buses().size(), 1);

    // A second drag into the taken pin draws nothing there.
    drag(pinPoint(c, "out"), pinPoint(m_b, "in"));
    // The refused release leaves the bus from c unfinished; without Escape the next press would
    // carry on with it instead of starting afresh.
    QTest::keyClick(m_view, Qt::Key_Escape);
    QCOMPARE(m_view->buses().size(), 1);
    QCOMPARE(m_b->pinByText("in")->buses().size(), 1);

    // The very same drag that was refused above is now accepted, so the difference comes from this
    // option alone.
    m_view->setPinMulticonnect(true);
    drag(pinPoint(c, "out"), pinPoint(m_b, "in"));
    QCOMPARE(m_view->buses().size(), 2);
    QCOMPARE(m_b->pinByText("in")->buses().size(), 2);
}

void TestBlockView::draggingABusEndReconnectsIt()
{
    BlockItem* c = makeBlock(QPointF(150, 150));
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    BlockBusItem* bus = m_view->buses().first();
    m_actions->clear();

    // With single-connect pins, pressing the taken pin picks the bus end up.
    drag(pinPoint(m_b, "in"), pinPoint(c, "in"));
    // Comparing pointers shows that the bus was kept and its end moved, not replaced by a new bus.
    QCOMPARE(m_view->buses(), QList<BlockBusItem*> { bus });
    QCOMPARE(bus->connectedBlocks(), (QList<BlockItem*> { m_a, c }));
    QVERIFY(m_b->pinByText("in")->buses().isEmpty());
    QCOMPARE(m_actions->size(), 1);
    // One change is reported, rather than a removal followed by an addition.
    QCOMPARE(m_actions->at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::BusChange);

    // Let go on empty space, an existing bus stays in the diagram with one loose end, unlike a new
    // bus, which stays in drawing mode.
    drag(pinPoint(c, "in"), viewPoint(QPointF(20, 250)));
    QCOMPARE(bus->connectedBlocks(), QList<BlockItem*> { m_a });
    QVERIFY(c->pinByText("in")->buses().isEmpty());
}

void TestBlockView::movingABlockDragsItsBusesAndSnaps()
{
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    BlockBusItem* bus = m_view->buses().first();
    m_actions->clear();

    // The way is (43, 77), so with a grid step of 10 neither coordinate would land on the grid
    // without snapping.
    drag(viewPoint(m_b->pos() + QPointF(0, 10)), viewPoint(m_b->pos() + QPointF(43, 87)));

    const qreal g = m_view->gridStep();
    // The remainder is compared with exactly 0.0, so the position has to be a true multiple of the
    // step and not merely close to one.
    QCOMPARE(std::fmod(m_b->pos().x(), g), 0.0);
    QCOMPARE(std::fmod(m_b->pos().y(), g), 0.0);
    // A block that had not moved at all would also lie on the grid at y 0; this rules that out.
    QVERIFY(m_b->pos().y() > 50);
    QCOMPARE(bus->points().last(), m_b->pinByText("in")->scenePos());
    QCOMPARE(bus->points().first(), m_a->pinByText("out")->scenePos());
    QCOMPARE(m_actions->size(), 1);
    QCOMPARE(m_actions->at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::BlockMove);
    QCOMPARE(m_actions->at(0).at(1).value<QList<QGraphicsItem*>>(), QList<QGraphicsItem*> { m_b });
}

void TestBlockView::movingABlockKeepsTheBendsPlacedByHand()
{
    // The point is looked up exactly in the bus further down, so it has to be one that snapping
    // leaves in place.
    const QPointF bend(0, 100);
    drag(pinPoint(m_a, "out"), viewPoint(bend));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, pinPoint(m_b, "in"));
    BlockBusItem* bus = m_view->buses().first();
    const QPolygonF before = bus->points();
    const int bendAt = int(before.indexOf(bend));
    // indexOf gives -1 for a missing point and 0 would be the pin itself, so only a greater index
    // means a bend inside the bus.
    QVERIFY(bendAt > 0);

    // The block is moved by code, not by mouse: the bus has to follow a plain setPos too.
    m_a->setPos(-300, -200);

    // The part from the bend to the block that stayed is left as it was.
    const QPolygonF after = bus->points();
    QCOMPARE(bus->handBendCount(), 1);
    QCOMPARE(after.first(), m_a->pinByText("out")->scenePos());
    const int bendNow = int(after.indexOf(bend));
    QVERIFY(bendNow > 0);
    // Compares the tails from the bend onward; the indexes are taken separately because the new
    // route before the bend may have a different number of points.
    QCOMPARE(after.mid(bendNow), before.mid(bendAt));
    for (int i = 1; i < after.size(); ++i)
        QVERIFY(after.at(i).x() == after.at(i - 1).x() || after.at(i).y() == after.at(i - 1).y());

    // Dragged by hand, a routed corner becomes a bend of its own that later moves keep.
    QVERIFY(bendNow >= 2);
    // Point 0 is the pin and the hand bend is at index 2 or later, so point 1 is a corner that
    // routing made.
    const QPointF corner = after.at(1);
    const QPointF movedTo = m_view->snapToGrid(corner + QPointF(-40, 0));
    drag(viewPoint(corner), viewPoint(movedTo));
    QCOMPARE(bus->handBendCount(), 2);
    QVERIFY(bus->points().contains(movedTo));
    // This moves the other block, so the route at the far end is made anew while both hand bends
    // have to stay.
    m_b->setPos(m_b->pos() + QPointF(0, 50));
    QVERIFY(bus->points().contains(movedTo));
    QVERIFY(bus->points().contains(bend));
}

// At a step of 10, the first row spans about 1e11 grid nodes, and the second, 550 units at a step
// of 1e-9, about 5.5e11; both are beyond a 32-bit int.
void TestBlockView::blocksFarAwayOrATinyGridStillJoin_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("gridStep");
    // Places no diagram of a person reaches, and grids no window could hold: the bus must
    // still meet both pins, without an overflowing count of grid nodes.
    QTest::newRow("far away") << QPointF(1e12, -3e11) << 10.0;
    QTest::newRow("tiny grid") << QPointF(400, 300) << 1e-9;
    QTest::newRow("huge grid") << QPointF(400, 300) << 1e9;
}

void TestBlockView::blocksFarAwayOrATinyGridStillJoin()
{
    QFETCH(QPointF, to);
    QFETCH(double, gridStep);
    // The bus is drawn while the blocks are near and the grid is the usual one; only the later
    // moves have to route under the extreme values.
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    BlockBusItem* bus = m_view->buses().first();
    m_view->setGridStep(gridStep);
    m_b->setPos(to);
    QCOMPARE(bus->points().first(), m_a->pinByText("out")->scenePos());
    QCOMPARE(bus->points().last(), m_b->pinByText("in")->scenePos());
    // Moving the other block to the mirrored place doubles the stretch: in the first row the ends
    // are then about 2e12 apart in x. Both ends are checked after either move.
    m_a->setPos(-to);
    QCOMPARE(bus->points().first(), m_a->pinByText("out")->scenePos());
    QCOMPARE(bus->points().last(), m_b->pinByText("in")->scenePos());
}

// Collects the regions the scene reports as changed during a drag and checks that they cover the
// place the caption had before it.
void TestBlockView::movingABlockRepaintsWhereItsDecorationWas()
{
    // A caption above the block, outside its rectangle.
    auto* caption = new AlignedTextItem;
    // The anchor is the middle of the text's bottom edge, so the text grows upwards from y -40 and
    // keeps clear of the block.
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption->setText("caption");
    caption->setPos(0, -40);
    m_a->addDecor(caption);
    // The scene gathers its change notices and sends them from the event loop. Flushing them
    // before the spy exists keeps the first painting of the caption out of the result.
    QCoreApplication::processEvents();
    const QRect was = caption->sceneBoundingRect().toAlignedRect();
    QSignalSpy changed(m_view->scene(), &QGraphicsScene::changed);

    drag(viewPoint(m_a->pos()), viewPoint(m_a->pos() + QPointF(0, 200)));
    // Delivers the notices still pending after the drag; without it the spy could miss the last of
    // them.
    QCoreApplication::processEvents();

    QRegion repainted;
    for (const QList<QVariant>& emission : qAsConst(changed))
        for (const QRectF& rect : emission.at(0).value<QList<QRectF>>())
            repainted += rect.toAlignedRect();
    // With an empty rectangle the next check would hold whatever was repainted.
    QVERIFY(!was.isEmpty());
    QVERIFY((QRegion(was) - repainted).isEmpty());
}

void TestBlockView::rubberBandAndCtrlClickSelect()
{
    // The band starts and ends on empty space and encloses both blocks.
    drag(viewPoint(QPointF(-260, -100)), viewPoint(QPointF(260, 100)));
    QCOMPARE(m_view->selectedBlocks(), (QList<BlockItem*> { m_a, m_b }));
    // Selecting is not an edit of the diagram, so it is not reported.
    QCOMPARE(m_actions->size(), 0);

    // Ctrl+click toggles one block: m_a leaves the selection made by the band and m_b stays. The
    // plain click below then replaces the selection altogether.
    QTest::mouseClick(
        m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, viewPoint(m_a->pos()));
    QCOMPARE(m_view->selectedBlocks(), QList<BlockItem*> { m_b });

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, viewPoint(m_a->pos()));
    QCOMPARE(m_view->selectedBlocks(), QList<BlockItem*> { m_a });
}

void TestBlockView::deleteKeyRemovesSelectionAndItsBuses()
{
    BlockItem* c = makeBlock(QPointF(150, 150));
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    // This bus does not touch m_b, so it has to survive the deletion of m_b.
    drag(pinPoint(c, "out"), pinPoint(m_a, "in"));
    QCOMPARE(m_view->buses().size(), 2);
    m_actions->clear();

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, viewPoint(m_b->pos()));
    QTest::keyClick(m_view, Qt::Key_Delete);

    QCOMPARE(m_view->blocks(), (QList<BlockItem*> { m_a, c }));
    QCOMPARE(m_view->buses().size(), 1);
    QVERIFY(m_a->pinByText("out")->buses().isEmpty());
    QCOMPARE(m_actions->size(), 1);
    QCOMPARE(m_actions->at(0).at(0).value<BlockItemBase::Action>(), BlockItemBase::Remove);
    // The two items are the block m_b and the bus that was joined to it, reported together in one
    // action.
    QCOMPARE(m_actions->at(0).at(1).value<QList<QGraphicsItem*>>().size(), 2);

    // Nothing selected: nothing to report.
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(m_actions->size(), 1);

    m_view->scene()->clearSelection();
    // Now a bus alone is selected: it goes, and the blocks at its ends stay.
    m_view->buses().first()->setSelected(true);
    m_view->removeSelected();
    QVERIFY(m_view->buses().isEmpty());
    QVERIFY(c->pinByText("out")->buses().isEmpty());
    QCOMPARE(m_view->blocks().size(), 2);
    QCoreApplication::processEvents(); // the removed items are deleted here
}

void TestBlockView::doubleClickAddsAndRemovesBends()
{
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    BlockBusItem* bus = m_view->buses().first();
    m_actions->clear();
    // Both pins lie at the same height, so the bus is one straight line through the scene origin.
    const QPoint middle = viewPoint(QPointF(0, 0));

    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, middle);
    // The straight bus had two points; the double click inserts one between them.
    QCOMPARE(bus->points().size(), 3);
    QCOMPARE(m_actions->size(), 1);

    // The same spot now holds a bend, so the same gesture takes it away again, and that counts as
    // a second edit.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, middle);
    QCOMPARE(bus->points().size(), 2);
    QCOMPARE(m_actions->size(), 2);
}

void TestBlockView::wheelZoomsAndMiddleButtonPans()
{
    const QPoint centre = m_view->viewport()->rect().center();
    // An angle of 120 is one notch of a usual wheel. Without Ctrl it must leave the zoom exactly
    // as it was.
    QWheelEvent scroll(centre, m_view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &scroll);
    QCOMPARE(m_view->zoom(), 1.0);
    QWheelEvent wheel(centre, m_view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view->viewport(), &wheel);
    QVERIFY(m_view->zoom() > 1.1);
    // At more than 10 percent per notch, a hundred more would multiply the zoom by over ten
    // thousand, so staying within 8 shows that it is capped.
    for (int i = 0; i < 100; ++i)
        QApplication::sendEvent(m_view->viewport(), &wheel);
    QVERIFY(m_view->zoom() <= 8.0);

    m_view->setZoom(1.0);
    // The values are read after the zoom is reset, because zooming changes the scroll bars.
    const int h = m_view->horizontalScrollBar()->value();
    const int v = m_view->verticalScrollBar()->value();
    drag(centre, centre + QPoint(-40, -30), Qt::MiddleButton);
    // The diagram follows the hand: dragging 40 pixels to the left raises the scroll value by 40.
    QCOMPARE(m_view->horizontalScrollBar()->value(), h + 40);
    QCOMPARE(m_view->verticalScrollBar()->value(), v + 30);
    QVERIFY(m_view->selectedBlocks().isEmpty());
}

void TestBlockView::fitShowsTheWholeDiagram()
{
    // The two new blocks are 3400 units apart in x, far more than the 800 pixels of the view, so
    // fitting has to zoom out.
    makeBlock(QPointF(2500, 1800));
    makeBlock(QPointF(-900, -700));
    QTest::keyClick(m_view, Qt::Key_F);
    QVERIFY(m_view->zoom() < 1.0);
    const QRect shown = m_view->mapFromScene(m_view->scene()->itemsBoundingRect()).boundingRect();
    QVERIFY2(m_view->viewport()->rect().contains(shown),
        qPrintable(QString("%1,%2 %3x%4")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())));

    // A small diagram is not blown up.
    m_view->removeAll();
    makeBlock(QPointF(0, 0));
    m_view->fitDiagram();
    // A single block of 100 by 60 would leave room for a larger zoom, but fitting stops at 1.
    QCOMPARE(m_view->zoom(), 1.0);
}

// Everything the diagram shows and stores, in the view's order: blocks, buses, and which pins
// the bus ends join (by block index and pin text) and how many buses each pin lists.
static QByteArray diagramState(const BlockView* view)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Kept as one list because the bus part below looks up its blocks in it by index.
    const QList<BlockItem*> blocks = view->blocks();
    for (const BlockItem* block : blocks) {
        stream << block->save();
        for (const BlockPinItem* pin : block->pins())
            stream << qint32(pin->buses().size());
    }
    // Pointers are not written, only indexes and texts, so two snapshots are equal whenever the
    // diagrams are. A loose end is written as -1 with an empty text.
    for (const BlockBusItem* bus : view->buses()) {
        stream << bus->save();
        for (const BlockPinItem* pin : { bus->startPin(), bus->endPin() })
            stream << qint32(pin ? blocks.indexOf(pin->block()) : -1)
                   << (pin ? pin->text() : QString());
    }
    return bytes;
}

// Names the edit a data row performs. A new value needs a row in the data function and a case in
// the switch; without the case no command is pushed and the check of the stack depth fails.
enum class Edit {
    MoveBlock,
    Connect,
    AddBend,
    RemoveBend,
    MoveBend,
    Reconnect,
    DeleteKey,
    RemoveApi
};

void TestBlockView::undoAndRedoEachEdit_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("drag a block") << Edit::MoveBlock;
    QTest::newRow("draw a bus") << Edit::Connect;
    QTest::newRow("add a bend") << Edit::AddBend;
    QTest::newRow("remove a bend") << Edit::RemoveBend;
    QTest::newRow("drag a bend") << Edit::MoveBend;
    QTest::newRow("drag a bus end to another pin") << Edit::Reconnect;
    QTest::newRow("delete the middle block and its bus") << Edit::DeleteKey;
    QTest::newRow("removeItems") << Edit::RemoveApi;
}

// Makes one edit and then compares snapshots: undo has to give back the bytes from before it, redo
// the bytes from after it.
void TestBlockView::undoAndRedoEachEdit()
{
    QFETCH(Edit, edit);
    // a, b and c in this order, a bus from a to b with a bend placed by hand.
    BlockItem* c = makeBlock(QPointF(150, 200));
    const QPointF bend(0, 100);
    drag(pinPoint(m_a, "out"), viewPoint(bend));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, pinPoint(m_b, "in"));
    QCOMPARE(m_view->buses().size(), 1);
    BlockBusItem* bus = m_view->buses().first();
    QUndoStack* stack = m_view->undoStack();
    // Building the diagram has already put commands on the stack, so the edit is measured against
    // this depth.
    const int depth = stack->count();
    const QByteArray before = diagramState(m_view);

    switch (edit) {
    case Edit::MoveBlock:
        // The pointer travels 40 to the right and 100 up, so the joined bus has to be routed anew
        // as well.
        drag(viewPoint(m_b->pos() + QPointF(0, 10)), viewPoint(m_b->pos() + QPointF(40, -90)));
        break;
    case Edit::Connect:
        drag(pinPoint(c, "out"), pinPoint(m_a, "in"));
        break;
    case Edit::AddBend: {
        const QPolygonF points = bus->points();
        // Looks for the longest segment so that its middle lies well away from existing points; a
        // double click near a bend would remove that bend instead.
        int longest = 0;
        for (int i = 1; i + 1 < points.size(); ++i)
            if (QLineF(points[i], points[i + 1]).length()
                > QLineF(points[longest], points[longest + 1]).length())
                longest = i;
        const QPointF middle = (points[longest] + points[longest + 1]) / 2;
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, viewPoint(middle));
        break;
    }
    // The bend is the tip of a spike, so it is taken a little inside the line.
    case Edit::RemoveBend:
        // The bend is at (0, 100) and the line comes down to it from above, so (0, 98) is on the
        // line and still close enough to count as the bend.
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, viewPoint(bend - QPointF(0, 2)));
        break;
    case Edit::MoveBend:
        drag(viewPoint(bend - QPointF(0, 2)), viewPoint(bend + QPointF(-60, 40)));
        break;
    case Edit::Reconnect:
        drag(pinPoint(m_b, "in"), pinPoint(c, "in"));
        break;
    case Edit::DeleteKey:
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, viewPoint(m_b->pos()));
        QTest::keyClick(m_view, Qt::Key_Delete);
        // m_b stood between the two others, so undo has to put it back into the middle of the
        // order and not at the end.
        QCOMPARE(m_view->blocks(), (QList<BlockItem*> { m_a, c }));
        break;
    case Edit::RemoveApi:
        // Only the block is named, yet the bus joined to it has to go with it, and both in one
        // command.
        QVERIFY(m_view->removeItems({ m_a }, "remove a"));
        QCOMPARE(m_view->buses().size(), 0);
        break;
    }
    // However many items an edit touches, it has to be a single step for the user to undo.
    QCOMPARE(stack->count(), depth + 1);
    const QByteArray after = diagramState(m_view);
    // Guards against a gesture that missed: if nothing had changed, the comparisons after undo and
    // redo would prove nothing.
    QVERIFY(after != before);
    m_actions->clear();

    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(diagramState(m_view), before);
    QCOMPARE(m_actions->size(), 1); // hosts rebuild what the diagram stands for
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(diagramState(m_view), after);
    stack->undo();
    QCOMPARE(diagramState(m_view), before);
    // Pointers are compared here: undo puts back the very same objects, in the old order, so
    // pointers held by others stay valid.
    QCOMPARE(m_view->blocks(), (QList<BlockItem*> { m_a, m_b, c }));
    QCOMPARE(m_view->buses(), QList<BlockBusItem*> { bus });
}

// Follows who owns removed items: the undo stack keeps them while a command could still bring them
// back, and they are deleted when it drops that command.
void TestBlockView::undoStackLifecycle()
{
    drag(pinPoint(m_a, "out"), pinPoint(m_b, "in"));
    QUndoStack* stack = m_view->undoStack();
    QCOMPARE(stack->count(), 1);

    // An undone bus is owned by the stack; a new edit drops it (the sanitizers watch).
    stack->undo();
    QVERIFY(m_view->buses().isEmpty());
    QVERIFY(m_a->pinByText("out")->buses().isEmpty());
    drag(viewPoint(m_a->pos() + QPointF(0, 10)), viewPoint(m_a->pos() + QPointF(0, 100)));
    // The move takes the place of the undone drawing, so the count is 1 again and there is nothing
    // left to redo.
    QCOMPARE(stack->count(), 1);
    QVERIFY(!stack->canRedo());

    // An undo or redo from elsewhere while a bus is drawn from a block it takes away gives
    // the bus up.
    QVERIFY(m_view->removeItems({ m_b }, "remove b"));
    // The command stays on the stack after undo, so the redo further down can take m_b away in the
    // middle of a gesture.
    stack->undo();
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, pinPoint(m_b, "in"));
    QTest::mouseMove(m_view->viewport(), viewPoint(QPointF(60, 80)));
    stack->redo(); // b goes again, with the pin the bus hangs on
    QVERIFY(!m_b->scene());
    // The button is still down from before the redo; the release arrives when the bus it belonged
    // to is gone, and must do no harm.
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, viewPoint(QPointF(60, 80)));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, pinPoint(m_a, "in"));
    QVERIFY(m_view->buses().isEmpty()); // the click started a new bus instead
    QTest::keyClick(m_view, Qt::Key_Escape);
    stack->undo();
    // The move and the undone removal: the abandoned drawings have pushed nothing.
    QCOMPARE(stack->count(), 2);

    // Removed blocks live on in the stack until it forgets them.
    QVERIFY(m_view->removeItems({ m_b }, "remove b"));
    // QPointer turns null when its object is deleted, which makes the moment of deletion visible
    // without touching freed memory.
    QPointer<BlockItem> removed(m_b);
    QVERIFY(removed && !removed->scene());
    // Emptying the view also clears the stack, and with it goes the last owner of m_b. The
    // pointers m_a and m_b must not be used from here on.
    m_view->removeAll();
    QCOMPARE(stack->count(), 0);
    QVERIFY(!removed);

    // Nothing to take: no edit.
    QVERIFY(!m_view->removeItems({}, "nothing"));
    QCOMPARE(stack->count(), 0);
}

void TestBlockView::miniMapOption()
{
    QVERIFY(!m_view->miniMap());
    // setProperty returns true only for a property declared with Q_PROPERTY; a misspelt name would
    // become a dynamic property and return false.
    QVERIFY(m_view->setProperty("miniMap", true));
    QVERIFY(m_view->miniMap());
    QList<QWidget*> maps;
    // The map is found by its class name, so its type need not be known here. Only direct children
    // of the view are taken, which means their geometry is in the same coordinates as that of the
    // viewport.
    for (QWidget* w : m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->inherits("BlockMiniMap"))
            maps.append(w);
    QCOMPARE(maps.size(), 1);
    QWidget* map = maps.first();
    QVERIFY(map->isVisible());
    QVERIFY(m_view->viewport()->geometry().contains(map->geometry()));

    // Pressing the map's left edge moves the view towards the left of the diagram.
    const QPointF before = m_view->mapToScene(m_view->viewport()->rect().center());
    // The click is 6 pixels from the left edge and at half the height, so mainly the horizontal
    // position is put to the test.
    QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(6, map->height() / 2));
    const QPointF after = m_view->mapToScene(m_view->viewport()->rect().center());
    QVERIFY(after.x() < before.x());
}

void TestBlockView::blockSaveLoadRoundTrip()
{
    m_a->setPos(QPointF(-130, 40));
    m_a->setColor(QColor(12, 34, 56));
    m_a->_resize(QSizeF(120, 70));
    // The properties cover an int, a string, a double and an invalid value, with comment and flags
    // set on one of them.
    m_a->addProperty(PropertyStorage::Property("__type", "", 2, 0));
    m_a->addProperty(PropertyStorage::Property("name", "a comment", QString("gps"), 5));
    m_a->addProperty(PropertyStorage::Property("timeout", "", 2.5, 0));
    m_a->addProperty(PropertyStorage::Property("empty", "", QVariant(), 0));
    const QByteArray saved = m_a->save();

    BlockItem copy;
    // Loading has to replace the property list, not merge into it, so this one must be gone
    // afterwards.
    copy.addProperty(PropertyStorage::Property("stale", "", 1, 0));
    QVERIFY(copy.load(saved));
    QCOMPARE(copy.pos(), QPointF(-130, 40));
    QCOMPARE(copy.size(), QSizeF(120, 70));
    QCOMPARE(copy.color(), QColor(12, 34, 56));
    QCOMPARE(copy.properties().size(), 4);
    QVERIFY(!copy.hasProperty("stale"));
    QCOMPARE(copy.propertyByName("__type").value, QVariant(2));
    QCOMPARE(copy.propertyByName("name").value, QVariant(QString("gps")));
    QCOMPARE(copy.propertyByName("name").comment, QString("a comment"));
    QCOMPARE(copy.propertyByName("name").flags, 5);
    QCOMPARE(copy.propertyByName("timeout").value, QVariant(2.5));
    // An invalid value is stored as type id 0 and comes back as an invalid QVariant, while the
    // property itself is kept.
    QVERIFY(!copy.propertyByName("empty").value.isValid());
    // Saving the copy gives the same bytes, which also covers stored fields not compared one by
    // one above.
    QCOMPARE(copy.save(), saved);
}

// Saves a drawn diagram, empties the view and rebuilds it from bytes, with the bus loaded before
// the blocks it belongs to.
void TestBlockView::busSaveLoadRoundTripAndReconnect()
{
    drag(pinPoint(m_a, "out"), viewPoint(QPointF(0, 100)));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, pinPoint(m_b, "in"));
    BlockBusItem* bus = m_view->buses().first();
    bus->setAttribute(3);
    bus->setColor(QColor(200, 10, 10));
    const QByteArray busBytes = bus->save();
    const QPolygonF busPoints = bus->points();
    const QByteArray aBytes = m_a->save();
    const QByteArray bBytes = m_b->save();

    m_view->removeAll();
    QVERIFY(m_view->blocks().isEmpty());
    QVERIFY(m_view->buses().isEmpty());

    auto* loadedBus = new BlockBusItem(false);
    QVERIFY(loadedBus->load(busBytes));
    m_view->addItem(loadedBus);
    // The blocks are created at the origin and get their real place from load. The old m_a and m_b
    // are gone after removeAll, so new pointers are used.
    BlockItem* a = makeBlock(QPointF());
    BlockItem* b = makeBlock(QPointF());
    QVERIFY(a->load(aBytes));
    QVERIFY(b->load(bBytes));
    // The saved bus knows its points but not its blocks; the joining is done afterwards by
    // reconnectAll.
    QVERIFY(loadedBus->connectedBlocks().isEmpty());
    m_view->reconnectAll();

    QCOMPARE(loadedBus->attribute(), 3);
    QCOMPARE(loadedBus->color(), QColor(200, 10, 10));
    // The bus was loose while the blocks were moved into place, so its points are still the saved
    // ones, hand bend included.
    QCOMPARE(loadedBus->points(), busPoints);
    QCOMPARE(loadedBus->handBendCount(), 1);
    QCOMPARE(loadedBus->connectedBlocks(), (QList<BlockItem*> { a, b }));
    QCOMPARE(a->pinAtBus(loadedBus)->text(), QString("out"));
    QCOMPARE(b->pinAtBus(loadedBus)->text(), QString("in"));

    // Moving a block away and joining again loosens the end it left.
    b->setPos(b->pos() + QPointF(0, 300));
    QCOMPARE(loadedBus->points().last(), b->pinByText("in")->scenePos());
    // The end is both released and moved off the pin; with no pin at (500, 500), reconnectAll has
    // nothing to join it to.
    loadedBus->setEndPin(nullptr);
    loadedBus->setPoint(int(loadedBus->points().size()) - 1, QPointF(500, 500));
    m_view->reconnectAll();
    QCOMPARE(loadedBus->connectedBlocks(), QList<BlockItem*> { a });
}

void TestBlockView::busesOfTheFirstLayoutStillLoad()
{
    // The first layout had no lengths of routed parts: every inner point is a hand bend.
    BlockBusItem bus;
    const QPolygonF points = QPolygonF() << QPointF(1, 2) << QPointF(3, 4) << QPointF(5, 6);
    bus.setPoints(points);
    QByteArray bytes = bus.save();
    // The header is a 4-byte magic followed by a 2-byte version with the high byte first, so byte
    // 5 is the low byte of the version.
    bytes[5] = char(1);
    // Counted from the end: 48 bytes for three points of two doubles, 4 for their count, and
    // before that the 8 bytes of the two routed lengths, which are cut out here.
    bytes.remove(bytes.size() - 4 - 48 - 8, 8);

    BlockBusItem loaded;
    QVERIFY(loaded.load(bytes));
    QCOMPARE(loaded.points(), points);
    QCOMPARE(loaded.handBendCount(), 1);
}

// Runs before init, when there is no view, so it builds its own items. The offsets count back from
// the end of a bus with three points: points at 48, their count at 52, routed lengths at 60 and
// depth at 68.
void TestBlockView::truncatedOrForeignBytesAreRejected_data()
{
    QTest::addColumn<bool>("isBus");
    QTest::addColumn<QByteArray>("bytes");

    BlockItem block;
    block._resize(QSizeF(40, 40));
    block.addProperty(PropertyStorage::Property("name", "", QString("device"), 0));
    block.addProperty(PropertyStorage::Property("rate", "", 9600, 0));
    const QByteArray blockBytes = block.save();
    BlockBusItem bus;
    bus.setPoints(QPolygonF() << QPointF(1, 2) << QPointF(3, 4) << QPointF(5, 6));
    const QByteArray busBytes = bus.save();

    // The cuts fall inside the magic, right after it, right after the 6-byte header, within the
    // body and one byte before the end.
    for (int cut : { 0, 1, 4, 6, 20, int(blockBytes.size()) / 2, int(blockBytes.size()) - 1 })
        QTest::addRow("block cut at %d", cut) << false << blockBytes.left(cut);
    for (int cut : { 0, 5, 30, int(busBytes.size()) - 1 })
        QTest::addRow("bus cut at %d", cut) << true << busBytes.left(cut);
    QTest::newRow("bus bytes as block") << false << busBytes;
    QTest::newRow("block bytes as bus") << true << blockBytes;
    QTest::newRow("text") << false << QByteArray("hello, this is not a block at all");
    // The bytes before the extra one are a valid block, so load has to notice that something is
    // left over.
    QTest::newRow("trailing bytes") << false << blockBytes + "x";
    QByteArray newer = blockBytes;
    newer[5] = char(9);
    QTest::newRow("newer version") << false << newer;
    QByteArray hugeCount = busBytes;
    // The length is given explicitly here and below, because a byte array built from a literal
    // alone would end at the first zero byte.
    hugeCount.replace(hugeCount.size() - 52, 4, QByteArray("\x7f\xff\xff\xff", 4));
    QTest::newRow("forged point count") << true << hugeCount;
    QByteArray oneCount = busBytes;
    oneCount.replace(oneCount.size() - 52, 4, QByteArray("\x00\x00\x00\x01", 4));
    // Dropping 32 bytes leaves the 16 of one point, which agrees with the count, so the refusal is
    // about a bus of one point and not about missing bytes.
    QTest::newRow("single point") << true << oneCount.left(oneCount.size() - 32);
    // A depth or point that is not a number breaks the scene's ordering and indexing.
    const QByteArray notANumber("\x7f\xf8\x00\x00\x00\x00\x00\x00", 8);
    QByteArray nanPoint = busBytes;
    nanPoint.replace(nanPoint.size() - 48, 8, notANumber);
    QTest::newRow("point not a number") << true << nanPoint;
    QByteArray forgedLegs = busBytes;
    // Overwrites the first of the two routed lengths with 2, which a bus of three points cannot
    // hold.
    forgedLegs.replace(forgedLegs.size() - 60, 4, QByteArray("\x00\x00\x00\x02", 4));
    QTest::newRow("routed parts longer than the bus") << true << forgedLegs;
    QByteArray nanDepth = busBytes;
    nanDepth.replace(nanDepth.size() - 68, 8, notANumber);
    QTest::newRow("depth not a number") << true << nanDepth;
}

// A refused load has to leave the item as it was. Comparing the saved bytes from before and after
// shows that nothing was taken over halfway.
void TestBlockView::truncatedOrForeignBytesAreRejected()
{
    QFETCH(bool, isBus);
    QFETCH(QByteArray, bytes);
    if (isBus) {
        BlockBusItem bus;
        const QByteArray before = bus.save();
        QVERIFY(!bus.load(bytes));
        QCOMPARE(bus.save(), before);
    } else {
        BlockItem block;
        block.addProperty(PropertyStorage::Property("kept", "", 1, 0));
        const QByteArray before = block.save();
        QVERIFY(!block.load(bytes));
        QCOMPARE(block.save(), before);
    }
}

void TestBlockView::nestedVariantsAreNotRead()
{
    BlockItem block;
    // A variant list is not a storable type, so writeProperties puts an empty variant in its place
    // and the properties after it stay readable.
    block.addProperty(PropertyStorage::Property("list", "", QVariantList { 1, 2 }, 0));
    block.addProperty(PropertyStorage::Property("text", "", QString("kept"), 0));
    BlockItem copy;
    QVERIFY(copy.load(block.save()));
    QVERIFY(!copy.propertyByName("list").value.isValid());
    QCOMPARE(copy.propertyByName("text").value.toString(), QString("kept"));

    // Bytes that claim a variant list are refused rather than followed.
    QByteArray forged = block.save();
    // QDataStream writes a QString as a 4-byte length and UTF-16 with the high byte first, so the
    // four letters take 8 bytes.
    const QByteArray name("\x00l\x00i\x00s\x00t", 8);
    const int at = int(forged.indexOf(name)) + 8 + 4; // after the name and the empty comment
    // The five bytes are type id 0 and a null flag of 1, the form of an empty variant.
    QCOMPARE(forged.mid(at, 5), QByteArray("\x00\x00\x00\x00\x01", 5));
    // Type id 9 is QVariantList, which readValue refuses as soon as it has read the id.
    forged.replace(at, 5, QByteArray("\x00\x00\x00\x09\x00", 5));
    QVERIFY(!copy.load(forged));
}

void TestBlockView::forgedListCountIsNotTrusted()
{
    BlockItem block;
    block.addProperty(PropertyStorage::Property("strings", "", QStringList { "a", "b" }, 0));
    BlockItem copy;
    QVERIFY(copy.load(block.save()));
    QCOMPARE(copy.propertyByName("strings").value.toStringList(), (QStringList { "a", "b" }));

    // A count of two thousand million strings in a few bytes is read as far as the bytes go.
    QByteArray forged = block.save();
    const QByteArray name("\x00s\x00t\x00r\x00i\x00n\x00g\x00s", 14);
    const int at = int(forged.indexOf(name)) + 14 + 4; // after the name and the empty comment
    // Type id 11 for QStringList in four bytes, a null flag of 0, and the count 2 in four bytes.
    QCOMPARE(forged.mid(at, 9), QByteArray("\x00\x00\x00\x0b\x00\x00\x00\x00\x02", 9));
    // Skips the id and the flag, 5 bytes, and raises only the count to 2147483647.
    forged.replace(at + 5, 4, QByteArray("\x7f\xff\xff\xff", 4));
    QVERIFY(!copy.load(forged));
    // The failed load has not touched the list that the earlier load put there.
    QCOMPARE(copy.propertyByName("strings").value.toStringList(), (QStringList { "a", "b" }));
}

void TestBlockView::propertiesReplaceInPlace()
{
    PropertyStorage storage;
    storage.addProperty(PropertyStorage::Property("a", "", 1, 0));
    storage.addProperty(PropertyStorage::Property("b", "", 2, 0));
    // The third call finds "a" at index 0 and overwrites it there, so the order stays a, b and no
    // second "a" appears.
    storage.addProperty(PropertyStorage::Property("a", "", 3, 0));
    QCOMPARE(storage.properties().size(), 2);
    QCOMPARE(storage.properties().first().name, QString("a"));
    QCOMPARE(storage.propertyByName("a").value, QVariant(3));
    // An unknown name gives a property with an invalid value, which converts to 0 or an empty
    // string, so callers can read it without asking first.
    const PropertyStorage::Property missing = storage.propertyByName("missing");
    QVERIFY(!missing.value.isValid());
    QCOMPARE(missing.value.toInt(), 0);
    QCOMPARE(missing.value.toString(), QString());
}

void TestBlockView::alignedTextKeepsItsAnchor()
{
    AlignedTextItem item;
    item.setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    item.setText("caption");
    const QRectF first = item.boundingRect();
    // With this alignment the item's origin is the middle of the bottom edge, so a text of width w
    // and height h spans -w/2 to w/2 and -h to 0.
    QCOMPARE(first.center().x(), 0.0);
    QCOMPARE(first.bottom(), 0.0);
    // _point measures the anchor from the top left corner of the text: (w/2, h) here, the negative
    // of where that corner lies.
    QCOMPARE(item._point(Qt::AlignHCenter | Qt::AlignBottom), -first.topLeft());
    // A wider text has to grow evenly to both sides, leaving the anchor at the origin.
    item.setText("a much longer caption");
    QVERIFY(item.boundingRect().width() > first.width());
    QCOMPARE(item.boundingRect().center().x(), 0.0);
    QCOMPARE(item.boundingRect().bottom(), 0.0);
    item.setAlignment(Qt::AlignRight | Qt::AlignTop);
    QCOMPARE(item.boundingRect().right(), 0.0);
    QCOMPARE(item.boundingRect().top(), 0.0);
}

// Supplies a main function with a QApplication, which the widgets need. The moc file is included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestBlockView)
#include "tst_block_view.moc"
