/*
 * Turns mouse, wheel and key input into edits of a block diagram: drawing and bending buses,
 * dragging blocks, deleting, pasting, panning and zooming. A press chooses a gesture and keeps it
 * in BlockViewPrivate; moves and releases check for panning, then a new bus, then a grabbed bus
 * point, and leave the rest to QGraphicsView. A finished mouse edit is pushed on the undo stack
 * and then reported through actionEvent. A change of the stack's index drops the unfinished bus,
 * the grab and the highlight, so each edit clears its own state before it pushes.
 */
#include "jov_blockview/block_view.h"

#include "jov_blockview/block_bus_item.h"
#include "jov_blockview/block_item.h"
#include "jov_blockview/block_pin_item.h"

#include "block_mini_map.h"
#include "block_view_commands.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {
constexpr qreal minZoom = 0.1;
constexpr qreal maxZoom = 8.0;
constexpr qreal pickPixels = 6.0;
constexpr qreal sceneMargin = 1000.0;
constexpr int miniMapMargin = 8;
constexpr qreal fitMargin = 20.0;

// The cast relies on itemsInScene returning only items whose type is T::Type. The item given as
// skip, which may be null, is left out.
template <typename T> QList<T*> itemsOfType(const QGraphicsScene* scene, const QGraphicsItem* skip)
{
    QList<T*> list;
    for (BlockItemBase* item : BlockItemBase::itemsInScene(scene, T::Type))
        if (item != skip)
            list.append(static_cast<T*>(item));
    return list;
}

// Settles ownership after loadBus: the original is deleted when another bus, or null, was chosen.
// A caller must go on with the result only.
BlockBusItem* replaceBus(BlockBusItem* original, BlockBusItem* chosen)
{
    if (chosen != original)
        delete original;
    return chosen;
}
}

class BlockViewPrivate {
public:
    struct BusPointGrab {
        BlockBusItem* bus = nullptr;
        int index = -1;
        bool moved = false;
    };

    qreal gridStep = 10.0;
    bool pinMulticonnect = false;
    bool gridVisible = true;
    bool gridSnap = true;
    bool draggingBlocks = false;
    // Set by the first showEvent, so that later ones keep the scroll position.
    bool centred = false;
    // The bus being drawn and its first pin; the release ending the press that finished
    // or bent it is not a further edit.
    BlockBusItem* newBus = nullptr;
    BlockPinItem* newBusPin = nullptr;
    bool swallowRelease = false;
    QPoint pressPos;
    BusPointGrab grab;
    QPointer<BlockPinItem> highlightedPin;
    bool panning = false;
    QPoint panLast;
    // Holds plain pointers, so blocks taken out of the diagram are removed from here too.
    QHash<BlockItem*, QPointF> pressPositions;
    // The buses as the press that may start a drag of blocks found them, for undoing the drag.
    QList<BusState> pressBuses;
    // The bus being edited as it was before the edit.
    BusState busBefore;
    QList<QPointer<BlockItem>> copied;
    BlockMiniMap* miniMap = nullptr;
    QUndoStack* undoStack = nullptr;
};

BlockView::BlockView(QWidget* parent)
    : QGraphicsView(parent)
    , d(std::make_unique<BlockViewPrivate>())
{
    qRegisterMetaType<BlockItemBase::Action>();
    qRegisterMetaType<QList<QGraphicsItem*>>();
    auto* scene = new QGraphicsScene(this);
    scene->setSceneRect(-2000, -1500, 4000, 3000);
    setScene(scene);
    setDragMode(RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setTransformationAnchor(AnchorUnderMouse);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(SmartViewportUpdate);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and a bus drawn by clicks would
    // not follow the pointer between them.
    viewport()->setMouseTracking(true);
    d->miniMap = new BlockMiniMap(this);
    d->undoStack = new QUndoStack(this);
    // A host's undo while a bus is drawn or a bus point dragged may take away what they hang
    // on: they are given up.
    connect(d->undoStack, &QUndoStack::indexChanged, this, [this] {
        cancelBus();
        d->grab = BlockViewPrivate::BusPointGrab();
        setHighlightedPin(nullptr);
    });
    connect(scene, &QGraphicsScene::changed, this, [this] {
        growSceneRect();
        d->miniMap->update();
    });
}

BlockView::~BlockView()
{
    cancelBus();
    // The edits own the items they took out; they go while the scene still stands.
    d->undoStack->clear();
    QGraphicsScene* own = scene();
    // Left to its QObject parent, the scene would be deleted only after d is gone.
    setScene(nullptr);
    delete own;
}

bool BlockView::pinMulticonnect() const { return d->pinMulticonnect; }

void BlockView::setPinMulticonnect(bool on) { d->pinMulticonnect = on; }

bool BlockView::gridVisible() const { return d->gridVisible; }

bool BlockView::gridSnap() const { return d->gridSnap; }

void BlockView::setGridSnap(bool on) { d->gridSnap = on; }

qreal BlockView::gridStep() const { return d->gridStep; }

bool BlockView::isDraggingBlocks() const { return d->draggingBlocks; }

// The view is scaled alike on both axes and not rotated, so one matrix element tells the zoom.
qreal BlockView::zoom() const { return transform().m11(); }

QList<BlockItem*> BlockView::blocks() const { return itemsOfType<BlockItem>(scene(), nullptr); }

QList<BlockBusItem*> BlockView::buses() const
{
    return itemsOfType<BlockBusItem>(scene(), d->newBus);
}

QList<BlockItem*> BlockView::selectedBlocks() const
{
    QList<BlockItem*> list;
    for (BlockItem* block : blocks())
        if (block->isSelected())
            list.append(block);
    return list;
}

void BlockView::addItem(QGraphicsItem* item)
{
    if (!item)
        return;
    if (item->type() == BlockBusItem::Type) {
        auto* bus = static_cast<BlockBusItem*>(item);
        // The bus handed in may be deleted here in favour of another one, or of none, in which
        // case nothing is added.
        item = replaceBus(bus, loadBus(bus));
        if (!item)
            return;
    }
    scene()->addItem(item);
}

void BlockView::removeAll()
{
    cancelBus();
    // The commands refer to items and have to go before scene()->clear() deletes those in the
    // scene.
    d->undoStack->clear();
    d->grab = BlockViewPrivate::BusPointGrab();
    d->pressPositions.clear();
    d->pressBuses.clear();
    scene()->clear();
}

// Deletes the selection for good, without a command on the undo stack; the Delete key goes through
// removeItems instead.
void BlockView::removeSelected() { qDeleteAll(takeSelected()); }

QUndoStack* BlockView::undoStack() const { return d->undoStack; }

// Returns the given blocks and buses plus the buses joined to those blocks, each once, even when a
// bus joins two of the blocks. Pins and other types, items of another scene and the bus being
// drawn are passed over. Buses come before blocks, so that a caller walking the list handles a bus
// while its pins still exist.
QList<QGraphicsItem*> BlockView::withAttachedBuses(const QList<QGraphicsItem*>& items) const
{
    QList<QGraphicsItem*> blocks;
    QList<QGraphicsItem*> buses;
    QSet<QGraphicsItem*> listed;
    for (QGraphicsItem* item : items) {
        if (item->scene() != scene() || item == d->newBus || listed.contains(item))
            continue;
        if (item->type() == BlockItem::Type)
            blocks.append(item);
        else if (item->type() == BlockBusItem::Type)
            buses.append(item);
        else
            continue;
        listed.insert(item);
    }
    for (QGraphicsItem* block : qAsConst(blocks))
        for (BlockPinItem* pin : static_cast<BlockItem*>(block)->pins())
            for (BlockBusItem* bus : pin->buses())
                if (bus != d->newBus && !listed.contains(bus)) {
                    listed.insert(bus);
                    buses.append(bus);
                }
    return buses + blocks;
}

QList<QGraphicsItem*> BlockView::takeSelected()
{
    const QList<QGraphicsItem*> taken = withAttachedBuses(scene()->selectedItems());
    // The unfinished bus starts at a pin of a block that is about to go, so it is given up first.
    if (d->newBus && d->newBusPin && taken.contains(d->newBusPin->block()))
        cancelBus();
    for (QGraphicsItem* item : taken) {
        if (item->type() == BlockBusItem::Type) {
            auto* bus = static_cast<BlockBusItem*>(item);
            // Loosened now, so that no pin left in the diagram lists a removed bus.
            bus->setStartPin(nullptr);
            bus->setEndPin(nullptr);
            if (d->grab.bus == bus)
                d->grab = BlockViewPrivate::BusPointGrab();
        } else {
            d->pressPositions.remove(static_cast<BlockItem*>(item));
        }
        scene()->removeItem(item);
    }
    return taken;
}

// Takes the items out through a command instead of deleting them, so that undo can bring them
// back. Returns false, with nothing pushed, when no block or bus is among them.
bool BlockView::removeItems(const QList<QGraphicsItem*>& items, const QString& text)
{
    const QList<QGraphicsItem*> taken = withAttachedBuses(items);
    if (taken.isEmpty())
        return false;
    if (d->newBus && d->newBusPin && taken.contains(d->newBusPin->block()))
        cancelBus();
    if (taken.contains(d->grab.bus))
        d->grab = BlockViewPrivate::BusPointGrab();
    for (QGraphicsItem* item : taken)
        if (item->type() == BlockItem::Type)
            d->pressPositions.remove(static_cast<BlockItem*>(item));
    d->undoStack->push(new PresenceCommand(this, text, taken, true, false));
    return true;
}

// For items that already stand in the scene, as after a finished bus or a paste. An empty list
// pushes nothing, so undo gets no step without effect.
void BlockView::recordAdded(const QList<QGraphicsItem*>& items, const QString& text)
{
    if (!items.isEmpty())
        d->undoStack->push(new PresenceCommand(this, text, items, false, true));
}

void BlockView::removeUserSelection() { removeItems(scene()->selectedItems(), tr("Remove")); }

namespace {
// Pins by the cell of a grid, one pin's reach wide, that holds their centre: a bus end looks
// at the pins of nine cells instead of every pin of the diagram.
class PinIndex {
public:
    explicit PinIndex(const QList<BlockItem*>& blocks)
    {
        // Numbers the pins in the order of the walk, so that of several pins in reach the same one
        // wins whatever cell it lies in.
        int order = 0;
        for (BlockItem* block : blocks)
            for (BlockPinItem* pin : block->pins())
                appendPin(pin, order++);
    }

    // The first pin, in block and pin order, within reach of the point that 'accepts' takes.
    template <typename Accepts> BlockPinItem* touching(const QPointF& point, Accepts accepts) const
    {
        BlockPinItem* found = nullptr;
        int foundOrder = INT_MAX;
        const Cell centre = cellOf(point);
        // A cell's side is 2 * reach, so a pin within one reach of the point lies in the point's
        // own cell or in one next to it.
        for (qint64 dx = -1; dx <= 1; ++dx)
            for (qint64 dy = -1; dy <= 1; ++dy)
                for (const Entry& entry :
                    m_cells.value({ centre.first + dx, centre.second + dy })) {
                    const QPointF d = entry.at - point;
                    // Compares squared distances, which saves the root. 'accepts' is asked last,
                    // only for a pin that is in reach and would win.
                    if (entry.order < foundOrder && QPointF::dotProduct(d, d) <= reach * reach
                        && accepts(entry.pin)) {
                        found = entry.pin;
                        foundOrder = entry.order;
                    }
                }
        return found;
    }

private:
    using Cell = QPair<qint64, qint64>;
    struct Entry {
        BlockPinItem* pin;
        QPointF at; // the pin's scene position, which is costly to ask for again
        int order;
    };

    void appendPin(BlockPinItem* pin, int order)
    {
        const QPointF at = pin->scenePos();
        m_cells[cellOf(at)].append({ pin, at, order });
    }
    static constexpr qreal reach = BlockPinItem::Radius;
    static constexpr qreal farthest = 1e15; // beyond it cells are no longer exact

    static qint64 cellIndex(qreal coordinate)
    {
        // Rounds down and not towards zero, which would merge the cells on both sides of 0 into
        // one of double width. The coordinate is bounded first because converting a value too
        // large for qint64 is undefined.
        return qint64(std::floor(qBound(-farthest, coordinate, farthest) / (2 * reach)));
    }
    static Cell cellOf(const QPointF& point)
    {
        return { cellIndex(point.x()), cellIndex(point.y()) };
    }

    QHash<Cell, QList<Entry>> m_cells;
};
}

void BlockView::reconnectAll()
{
    // Nearly every end still sits on the pin it is joined to and keeps it; the index of all
    // pins is made only once an end needs a search, so that a rebuild of a large diagram does
    // not build it (and walk every pin of the diagram) each time.
    std::optional<PinIndex> pins;
    for (BlockBusItem* bus : buses()) {
        const QPolygonF points = bus->points();
        // With fewer than two points there are no two ends to join.
        if (points.size() < 2)
            continue;
        auto accepts = [&](BlockPinItem* pin) {
            // Without multiconnect a pin is open only if it lists no bus or already lists this
            // one.
            return d->pinMulticonnect || pin->buses().isEmpty() || pin->buses().contains(bus);
        };
        auto pinFor = [&](BlockPinItem* joined, const QPointF& end) {
            // The joined pin is kept only if it is still in this scene and still at the end's
            // position; otherwise the search decides. If that finds no pin, null is set and the
            // end is loose.
            if (joined && joined->scene() == scene() && joined->scenePos() == end)
                return joined;
            if (!pins)
                pins.emplace(blocks());
            return pins->touching(end, accepts);
        };
        bus->setStartPin(pinFor(bus->startPin(), points.first()));
        bus->setEndPin(pinFor(bus->endPin(), points.last()));
    }
}

BlockPinItem* BlockView::pinAt(const QPointF& scenePoint) const
{
    // The scene lists the items under the point from the top down, so the topmost pin wins.
    for (QGraphicsItem* item : scene()->items(scenePoint))
        if (item->type() == BlockPinItem::Type && item->isVisible())
            return static_cast<BlockPinItem*>(item);
    return nullptr;
}

BlockBusItem* BlockView::busAt(const QPointF& scenePoint) const
{
    for (QGraphicsItem* item : scene()->items(scenePoint))
        if (item->type() == BlockBusItem::Type && item != d->newBus)
            return static_cast<BlockBusItem*>(item);
    return nullptr;
}

bool BlockView::miniMap() const { return !d->miniMap->isHidden(); }

void BlockView::setMiniMap(bool on)
{
    d->miniMap->setVisible(on);
    placeMiniMap();
}

void BlockView::setGridVisible(bool on)
{
    d->gridVisible = on;
    // The grid is part of the background, which the view may have cached.
    resetCachedContent();
    viewport()->update();
}

void BlockView::setGridStep(qreal step)
{
    // Written as a negation so that NaN is refused too. A step of 0 would divide by zero in
    // snapToGrid and keep the loop in drawBackground from ending.
    if (!(step > 0) || !qIsFinite(step))
        return;
    d->gridStep = step;
    resetCachedContent();
    viewport()->update();
}

QPointF BlockView::snapToGrid(const QPointF& point) const
{
    if (!d->gridSnap)
        return point;
    // With a step of 10, 14 goes to 10 and 15 to 20; halves go away from zero, so -15 gives -20.
    return QPointF(std::round(point.x() / d->gridStep) * d->gridStep,
        std::round(point.y() / d->gridStep) * d->gridStep);
}

void BlockView::setZoom(qreal factor)
{
    const qreal bounded = qBound(minZoom, factor, maxZoom);
    // scale() multiplies the present transform, so it needs the ratio: at zoom 2 a wish for 10 is
    // bounded to 8 and scales by 4.
    const qreal change = bounded / zoom();
    scale(change, change);
    d->miniMap->update();
}

void BlockView::fitDiagram()
{
    growSceneRect(); // the scene reports new items only later, and centring needs the room
    const QRectF items = scene()->itemsBoundingRect();
    if (items.isNull()) {
        centerOn(0, 0);
        return;
    }
    const QRectF wanted = items.adjusted(-fitMargin, -fitMargin, fitMargin, fitMargin);
    const QRect area = viewport()->rect();
    // Shrinks to fit but does not enlarge beyond 1. Items of 960 x 460 need 1000 x 500 with their
    // margins; in a viewport of 500 x 400 that gives the smaller of 0.5 and 0.8.
    setZoom(qMin(1.0, qMin(area.width() / wanted.width(), area.height() / wanted.height())));
    centerOn(items.center());
}

// Converts a fixed distance on screen to scene units: 6 pixels are 3 units at zoom 2 and 12 at
// zoom 0.5.
qreal BlockView::pickTolerance() const { return pickPixels / zoom(); }

// Hands the bus back unchanged. Callers are also ready for a different bus or null and pass the
// result through replaceBus.
BlockBusItem* BlockView::loadBus(BlockBusItem* bus) { return bus; }

void BlockView::copyBlocks(QList<BlockItem*>, QPointF) { }

bool BlockView::startBus(BlockPinItem* pin)
{
    BlockBusItem* fresh = new BlockBusItem(false);
    BlockBusItem* bus = replaceBus(fresh, loadBus(fresh));
    if (!bus)
        return false;
    const QPointF at = pin->scenePos();
    // Two points on the same spot: the first stays at the pin, the last is the one trackBus moves
    // along with the pointer.
    bus->setPoints(QPolygonF() << at << at);
    scene()->addItem(bus);
    bus->setStartPin(pin);
    scene()->clearSelection();
    d->newBus = bus;
    d->newBusPin = pin;
    return true;
}

void BlockView::trackBus(const QPointF& scenePoint)
{
    BlockPinItem* pin = pinAt(scenePoint);
    // The bus cannot end at its first pin or at one that takes no more buses; over those the end
    // follows the grid as if no pin were there.
    if (pin && (pin == d->newBusPin || !pin->acceptsBus(d->pinMulticonnect)))
        pin = nullptr;
    setHighlightedPin(pin);
    d->newBus->setPoint(
        int(d->newBus->points().size()) - 1, pin ? pin->scenePos() : snapToGrid(scenePoint));
}

void BlockView::addBend(const QPointF& scenePoint)
{
    const QPointF at = snapToGrid(scenePoint);
    const QPolygonF points = d->newBus->points();
    // The last point only follows the pointer, so the one before it is the latest fixed bend. A
    // second click on the same grid position adds nothing.
    if (points.size() >= 2 && points.at(points.size() - 2) == at)
        return;
    // Fixes the moving point and puts a new one on top of it. With a step of 10, a click at (33,
    // 41) turns (0, 0), (33, 41) into (0, 0), (30, 40), (30, 40).
    d->newBus->setPoint(int(points.size()) - 1, at);
    d->newBus->insertPoint(int(points.size()), at);
}

void BlockView::finishBus(BlockPinItem* pin)
{
    BlockBusItem* bus = d->newBus;
    // Must be cleared before the push below: the change of the stack's index calls cancelBus,
    // which would delete the finished bus.
    d->newBus = nullptr;
    d->newBusPin = nullptr;
    setHighlightedPin(nullptr);
    bus->setEndPin(pin);
    // Clicks that put no new bend leave repeated points behind.
    QPolygonF points = bus->points();
    // Goes backwards, so that a removal does not shift the points still to be checked, and leaves
    // both ends alone. A, B, B, C loses its second B at i = 2 and is left as A, B, C.
    for (int i = int(points.size()) - 2; i > 0; --i)
        if (points.at(i) == points.at(i + 1) || points.at(i) == points.at(i - 1))
            points.removeAt(i);
    bus->setPoints(points);
    bus->reroute();
    d->undoStack->push(new PresenceCommand(this, tr("Connect"), { bus }, false, true));
    emit actionEvent(BlockItemBase::BusAdd, { bus });
}

void BlockView::cancelBus()
{
    if (!d->newBus)
        return;
    BlockBusItem* bus = d->newBus;
    // Forgotten before it is deleted, so that nothing run by the deletion finds it through d. The
    // bus was not recorded yet, so no undo step is involved.
    d->newBus = nullptr;
    d->newBusPin = nullptr;
    setHighlightedPin(nullptr);
    delete bus;
}

void BlockView::setHighlightedPin(BlockPinItem* pin)
{
    if (d->highlightedPin == pin)
        return;
    // The guarded pointer is null if the pin was deleted in the meantime.
    if (d->highlightedPin)
        d->highlightedPin->setHighlighted(false);
    d->highlightedPin = pin;
    if (pin)
        pin->setHighlighted(true);
}

bool BlockView::grabBusPoint(const QPointF& scenePoint)
{
    for (QGraphicsItem* item : scene()->items(scenePoint)) {
        if (item->type() != BlockBusItem::Type || item == d->newBus)
            continue;
        auto* bus = static_cast<BlockBusItem*>(item);
        const int index = bus->pointAt(scenePoint, pickTolerance());
        // A bus hit away from its points does not end the search; one lying beneath it may have a
        // point here.
        if (index < 0)
            continue;
        scene()->clearSelection();
        bus->setSelected(true);
        // Taken before the first change; recordBusChange compares against it at the release.
        d->busBefore = BusState::of(bus);
        d->grab.bus = bus;
        d->grab.index = index;
        d->grab.moved = false;
        return true;
    }
    return false;
}

void BlockView::dragBusPoint(const QPointF& scenePoint)
{
    BlockBusItem* bus = d->grab.bus;
    // Only the two ends look for a pin; an inner bend just follows the grid.
    const bool end = d->grab.index == 0 || d->grab.index == bus->points().size() - 1;
    BlockPinItem* pin = end ? pinAt(scenePoint) : nullptr;
    BlockPinItem* current = d->grab.index == 0 ? bus->startPin() : bus->endPin();
    // The pin this end is joined to stays allowed although it already lists a bus; otherwise the
    // end could not be put back on it.
    if (pin && pin != current && !pin->acceptsBus(d->pinMulticonnect))
        pin = nullptr;
    setHighlightedPin(pin);
    bus->setPoint(d->grab.index, pin ? pin->scenePos() : snapToGrid(scenePoint));
    d->grab.moved = true;
}

void BlockView::releaseBusPoint(const QPointF& scenePoint)
{
    // Works on a copy, because the grab is over before the push, which resets it as well.
    const BlockViewPrivate::BusPointGrab grab = d->grab;
    d->grab = BlockViewPrivate::BusPointGrab();
    setHighlightedPin(nullptr);
    // A press and release without a move only selects the bus.
    if (!grab.moved)
        return;
    BlockBusItem* bus = grab.bus;
    const bool start = grab.index == 0;
    if (start || grab.index == bus->points().size() - 1) {
        BlockPinItem* current = start ? bus->startPin() : bus->endPin();
        BlockPinItem* pin = pinAt(scenePoint);
        if (pin && pin != current && !pin->acceptsBus(d->pinMulticonnect))
            pin = nullptr;
        // Null when released away from a usable pin, which leaves the end loose where it was
        // dropped.
        if (start)
            bus->setStartPin(pin);
        else
            bus->setEndPin(pin);
        bus->reroute();
    } else {
        bus->keepBend(grab.index);
    }
    recordBusChange(
        start || grab.index == bus->points().size() - 1 ? tr("Reconnect bus") : tr("Move bend"));
    emit actionEvent(BlockItemBase::BusChange, { bus });
}

bool BlockView::editBendAt(const QPointF& scenePoint)
{
    BlockBusItem* bus = busAt(scenePoint);
    if (!bus)
        return false;
    const int last = int(bus->points().size()) - 1;
    const int index = bus->pointAt(scenePoint, pickTolerance());
    // Ends are not bends and cannot be removed. A negative index means that no point was hit and
    // goes on to the segments.
    if (index == 0 || index == last)
        return false;
    d->busBefore = BusState::of(bus);
    if (index > 0) {
        bus->removePoint(index);
        recordBusChange(tr("Remove bend"));
    } else {
        const int segment = bus->segmentAt(scenePoint, pickTolerance());
        if (segment < 0)
            return false;
        // Segment n runs from point n to point n + 1, so a bend in segment 0 becomes point 1.
        bus->insertPoint(segment + 1, snapToGrid(scenePoint));
        recordBusChange(tr("Add bend"));
    }
    emit actionEvent(BlockItemBase::BusChange, { bus });
    return true;
}

// Takes the state that recordMove and movedBlocks compare with. Buses are included because moving
// a block moves its pins, and the pins tell their buses.
void BlockView::rememberBlockPositions()
{
    d->pressPositions.clear();
    for (BlockItem* block : blocks())
        d->pressPositions.insert(block, block->pos());
    d->pressBuses.clear();
    for (BlockBusItem* bus : buses())
        d->pressBuses.append(BusState::of(bus));
}

void BlockView::recordMove()
{
    QList<GeometryCommand::Move> moves;
    for (BlockItem* block : blocks()) {
        auto it = d->pressPositions.constFind(block);
        // Only blocks that really changed place are recorded. A block added since the press has no
        // old position and is left out.
        if (it != d->pressPositions.constEnd() && it.value() != block->pos())
            moves.append({ block, it.value(), block->pos() });
    }
    QList<BusState> before;
    QList<BusState> after;
    for (const BusState& state : qAsConst(d->pressBuses)) {
        // A bus may have been deleted or taken out of the scene since the press.
        if (!state.bus || state.bus->scene() != scene())
            continue;
        const BusState now = BusState::of(state.bus);
        if (!(now == state)) {
            before.append(state);
            after.append(now);
        }
    }
    d->pressBuses.clear();
    d->undoStack->push(new GeometryCommand(this, tr("Move"), moves, before, after));
}

void BlockView::recordBusChange(const QString& text)
{
    // The snapshot serves one record only; clearing it keeps a later call from comparing with an
    // outdated state.
    const BusState before = d->busBefore;
    d->busBefore = BusState();
    if (!before.bus)
        return;
    const BusState after = BusState::of(before.bus);
    // An edit that ended where it began leaves no undo step.
    if (!(after == before))
        d->undoStack->push(new GeometryCommand(this, text, {}, { before }, { after }));
}

QList<QGraphicsItem*> BlockView::movedBlocks() const
{
    QList<QGraphicsItem*> moved;
    for (BlockItem* block : blocks()) {
        auto it = d->pressPositions.constFind(block);
        if (it != d->pressPositions.constEnd() && it.value() != block->pos())
            moved.append(block);
    }
    return moved;
}

void BlockView::mousePressEvent(QMouseEvent* event)
{
    const QPointF scenePoint = mapToScene(event->pos());
    d->pressPos = event->pos();
    if (event->button() == Qt::MiddleButton) {
        d->panning = true;
        d->panLast = event->pos();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    // While a bus is drawn, presses do not reach QGraphicsView, so they neither select nor drag. A
    // left press on a usable pin finishes the bus, one away from pins adds a bend, and one on an
    // unusable pin does nothing.
    if (d->newBus) {
        if (event->button() == Qt::RightButton) {
            cancelBus();
        } else if (event->button() == Qt::LeftButton) {
            BlockPinItem* pin = pinAt(scenePoint);
            if (pin && pin != d->newBusPin && pin->acceptsBus(d->pinMulticonnect))
                finishBus(pin);
            else if (!pin)
                addBend(scenePoint);
            d->swallowRelease = true;
        }
        event->accept();
        return;
    }
    // With Ctrl or Shift held the press is left to QGraphicsView and its selection.
    const bool plainLeft = event->button() == Qt::LeftButton
        && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    if (plainLeft) {
        BlockPinItem* pin = pinAt(scenePoint);
        // Pins are asked before bus points because a joined bus ends on its pin. Without
        // multiconnect a joined pin refuses a new bus, so the press goes on to grab the end of the
        // present one.
        if (pin && pin->acceptsBus(d->pinMulticonnect) && startBus(pin)) {
            event->accept();
            return;
        }
        if (grabBusPoint(scenePoint)) {
            event->accept();
            return;
        }
    }
    // Has to happen before the base class handles the press and may begin to move blocks.
    rememberBlockPositions();
    d->draggingBlocks = event->button() == Qt::LeftButton;
    QGraphicsView::mousePressEvent(event);
}

void BlockView::mouseMoveEvent(QMouseEvent* event)
{
    if (d->panning) {
        const QPoint delta = event->pos() - d->panLast;
        d->panLast = event->pos();
        // The scroll bars go against the mouse, so that the diagram moves along with it.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        event->accept();
        return;
    }
    const QPointF scenePoint = mapToScene(event->pos());
    if (d->newBus) {
        trackBus(scenePoint);
        event->accept();
        return;
    }
    if (d->grab.bus) {
        dragBusPoint(scenePoint);
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void BlockView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF scenePoint = mapToScene(event->pos());
    if (d->panning) {
        if (event->button() == Qt::MiddleButton) {
            d->panning = false;
            viewport()->unsetCursor();
        }
        event->accept();
        return;
    }
    if (d->swallowRelease) {
        d->swallowRelease = false;
        event->accept();
        return;
    }
    if (d->newBus) {
        if (event->button() == Qt::LeftButton) {
            BlockPinItem* pin = pinAt(scenePoint);
            // A bus can be drawn by clicking or by dragging. A release close to the press counts
            // as a click and leaves the bus following the pointer; after a real drag it finishes
            // the bus on a pin or adds a bend elsewhere.
            const bool dragged = (event->pos() - d->pressPos).manhattanLength()
                >= QApplication::startDragDistance();
            if (pin && pin != d->newBusPin && pin->acceptsBus(d->pinMulticonnect))
                finishBus(pin);
            else if (!pin && dragged)
                addBend(scenePoint);
        }
        event->accept();
        return;
    }
    if (d->grab.bus) {
        releaseBusPoint(scenePoint);
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
    if (d->draggingBlocks && event->button() == Qt::LeftButton) {
        // Cleared before recordMove pushes, as positions a command sets while the flag is on would
        // be snapped.
        d->draggingBlocks = false;
        const QList<QGraphicsItem*> moved = movedBlocks();
        if (!moved.isEmpty())
            recordMove();
        d->pressPositions.clear();
        d->pressBuses.clear();
        // Emitted last, when the gesture's state is already reset, so that a slot may change the
        // diagram.
        if (!moved.isEmpty())
            emit actionEvent(BlockItemBase::BlockMove, moved);
    }
}

void BlockView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (d->newBus) {
        // Qt sends the second of two quick presses as a double click; while a bus is drawn it has
        // to count as an ordinary press.
        mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && editBendAt(mapToScene(event->pos()))) {
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void BlockView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && d->newBus) {
        cancelBus();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        removeUserSelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        // Needed in addition to the indexChanged slot: with nothing to undo the index stays the
        // same and the slot is not called.
        cancelBus();
        d->undoStack->undo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo)
        || event->keyCombination()
            == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        cancelBus();
        d->undoStack->redo();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::NoModifier) {
        fitDiagram();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteCopied();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void BlockView::copySelection()
{
    d->copied.clear();
    // Only guarded pointers are kept, not copies: a paste works from the blocks as they are then,
    // and those deleted since drop out.
    for (BlockItem* block : selectedBlocks())
        d->copied.append(block);
}

void BlockView::pasteCopied()
{
    QList<BlockItem*> live;
    for (const QPointer<BlockItem>& block : qAsConst(d->copied))
        if (block && block->scene() == scene())
            live.append(block);
    if (live.isEmpty())
        return;
    // copyBlocks returns nothing, so what it added is found by comparing the scene's items before
    // and after. Pins are left out, as they come and go with their block.
    const QList<BlockItemBase*> before = BlockItemBase::itemsInScene(scene());
    const QSet<BlockItemBase*> existing(before.cbegin(), before.cend());
    copyBlocks(live, mapToScene(viewport()->mapFromGlobal(QCursor::pos())));
    QList<QGraphicsItem*> pasted;
    for (BlockItemBase* item : BlockItemBase::itemsInScene(scene()))
        if (!existing.contains(item)
            && (item->type() == BlockItem::Type || item->type() == BlockBusItem::Type))
            pasted.append(item);
    recordAdded(pasted, tr("Paste"));
}

void BlockView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || !(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // A usual wheel notch is 120 units and zooms by 1.0015^120, about 1.2; a notch back divides by
    // the same factor.
    setZoom(zoom() * qPow(1.0015, delta));
    event->accept();
}

void BlockView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, palette().color(QPalette::Base));
    if (!d->gridVisible)
        return;
    // Lines closer than a few pixels would only grey the background out.
    qreal step = d->gridStep;
    // With a step of 10 at zoom 0.1 the lines would be 1 pixel apart; 50 gives 5 pixels, still too
    // close, and 250 gives 25.
    while (step * zoom() < 6.0)
        step *= 5;
    const qreal major = step * 5;
    const QColor minorColor(235, 235, 240);
    const QColor majorColor(215, 215, 225);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Starts at the multiple of the step at or left of the rectangle, so that lines fall on the
    // same places whichever part is repainted.
    for (qreal x = std::floor(rect.left() / step) * step; x <= rect.right(); x += step) {
        // Every fifth line is darker; the comparison with half a step allows for rounding. Pen
        // width 0 stays one pixel wide at any zoom.
        painter->setPen(
            QPen(std::fmod(std::abs(x), major) < step / 2 ? majorColor : minorColor, 0));
        painter->drawLine(QLineF(x, rect.top(), x, rect.bottom()));
    }
    for (qreal y = std::floor(rect.top() / step) * step; y <= rect.bottom(); y += step) {
        painter->setPen(
            QPen(std::fmod(std::abs(y), major) < step / 2 ? majorColor : minorColor, 0));
        painter->drawLine(QLineF(rect.left(), y, rect.right(), y));
    }
}

void BlockView::growSceneRect()
{
    const QRectF needed = scene()->itemsBoundingRect().adjusted(
        -sceneMargin, -sceneMargin, sceneMargin, sceneMargin);
    // The rectangle only grows, and only when the items with their margin no longer fit, so the
    // view does not jump when items are removed.
    if (!scene()->sceneRect().contains(needed))
        scene()->setSceneRect(scene()->sceneRect().united(needed));
}

void BlockView::placeMiniMap()
{
    // The map is a child of the view and not of the viewport, so it is placed by the viewport's
    // geometry within the view.
    const QRect area = viewport()->geometry();
    d->miniMap->move(area.right() - d->miniMap->width() - miniMapMargin,
        area.bottom() - d->miniMap->height() - miniMapMargin);
    d->miniMap->raise();
}

void BlockView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    placeMiniMap();
}

void BlockView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    if (!d->centred) {
        d->centred = true;
        const QRectF items = scene()->itemsBoundingRect();
        centerOn(items.isNull() ? QPointF(0, 0) : items.center());
    }
    placeMiniMap();
}

void BlockView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling changes the framed part without changing the scene, so the map has to be told
    // here.
    d->miniMap->update();
}
