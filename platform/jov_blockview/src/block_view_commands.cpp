/*
 * Carries out the undo and redo of diagram edits. The undo stack calls redo() or undo(), which
 * pass a direction to the subclass's apply(): one subclass moves items in and out of the scene,
 * the other switches positions and bus states between before and after. Both rely on saved bus
 * states, restored only once the blocks are in place, and end by emitting the view's actionEvent.
 */
#include "block_view_commands.h"

#include "jov_blockview/block_bus_item.h"
#include "jov_blockview/block_item.h"
#include "jov_blockview/block_pin_item.h"
#include "jov_blockview/block_view.h"

#include <QGraphicsScene>

BusState BusState::of(BlockBusItem* bus)
{
    return { bus, bus->save(), bus->startPin(), bus->endPin() };
}

bool BusState::operator==(const BusState& other) const
{
    return bus == other.bus && bytes == other.bytes && start == other.start && end == other.end;
}

void BusState::restore() const
{
    // A bus deleted since the snapshot is skipped. A deleted pin reads as null, so that end is set
    // to null. The pins are set after load(), so the saved ones have the last word.
    if (!bus)
        return;
    bus->load(bytes);
    bus->setStartPin(start);
    bus->setEndPin(end);
}

BlockViewCommand::BlockViewCommand(BlockView* view, const QString& text, bool done)
    : QUndoCommand(text)
    , m_view(view)
    , m_skipRedo(done)
{
}

void BlockViewCommand::redo()
{
    // QUndoStack::push() calls redo() at once. With done set, that first call only clears the
    // flag; after an undo, the next redo() reaches apply(true).
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    if (m_view)
        apply(true);
}

void BlockViewCommand::undo()
{
    if (m_view)
        apply(false);
}

void BlockViewCommand::putBackInScene(QGraphicsScene* scene, BlockItemBase* item)
{
    item->reenterScene(scene);
}

void BlockViewCommand::report(
    BlockItemBase::Action action, const QList<QGraphicsItem*>& items) const
{
    if (m_view && !items.isEmpty())
        emit m_view->actionEvent(action, items);
}

PresenceCommand::PresenceCommand(BlockView* view, const QString& text,
    const QList<QGraphicsItem*>& items, bool removal, bool done)
    : BlockViewCommand(view, text, done)
    , m_removal(removal)
    , m_out(removal != done)
{
    for (QGraphicsItem* item : items) {
        // The type() check makes the static_cast valid; items of any other type are dropped.
        if (item->type() == BlockItem::Type)
            m_blocks.append(static_cast<BlockItem*>(item));
        else if (item->type() == BlockBusItem::Type)
            m_buses.append(static_cast<BlockBusItem*>(item));
    }
}

PresenceCommand::~PresenceCommand()
{
    if (!m_out)
        return;
    // Buses first: a bus left over would point at the pins of a deleted block.
    for (const QPointer<BlockBusItem>& bus : qAsConst(m_buses))
        if (bus && !bus->scene())
            delete bus;
    for (const QPointer<BlockItem>& block : qAsConst(m_blocks))
        if (block && !block->scene())
            delete block;
}

QList<QGraphicsItem*> PresenceCommand::liveItems() const
{
    QList<QGraphicsItem*> items;
    for (const QPointer<BlockBusItem>& bus : m_buses)
        if (bus)
            items.append(bus);
    for (const QPointer<BlockItem>& block : m_blocks)
        if (block)
            items.append(block);
    return items;
}

void PresenceCommand::apply(bool forward)
{
    // Redoing a removal (true == true) and undoing an insertion (false == false) both take the
    // items out; the two mixed cases put them back.
    if (forward == m_removal)
        takeOut();
    else
        putBack();
}

void PresenceCommand::takeOut()
{
    QGraphicsScene* scene = m_view->scene();
    m_busStates.clear();
    for (const QPointer<BlockBusItem>& bus : qAsConst(m_buses)) {
        if (!bus || bus->scene() != scene)
            continue;
        // Must come before the ends are cleared, or the snapshot would hold null pins.
        m_busStates.append(BusState::of(bus));
        // Loosened now, so that no pin left in the diagram lists a bus that is gone.
        bus->setStartPin(nullptr);
        bus->setEndPin(nullptr);
        // removeItem() passes ownership from the scene to the caller.
        scene->removeItem(bus);
    }
    for (const QPointer<BlockItem>& block : qAsConst(m_blocks))
        if (block && block->scene() == scene)
            scene->removeItem(block);
    m_out = true;
    report(BlockItemBase::Remove, liveItems());
}

void PresenceCommand::putBack()
{
    QGraphicsScene* scene = m_view->scene();
    for (const QPointer<BlockItem>& block : qAsConst(m_blocks))
        if (block && !block->scene())
            putBackInScene(scene, block);
    for (const QPointer<BlockBusItem>& bus : qAsConst(m_buses))
        if (bus && !bus->scene())
            putBackInScene(scene, bus);
    // Last, since the saved ends join pins of blocks that may only just have returned.
    for (const BusState& state : qAsConst(m_busStates))
        state.restore();
    m_out = false;
    // A mixed set is reported as BlockAdd; BusAdd needs a command without blocks.
    report(m_blocks.isEmpty() ? BlockItemBase::BusAdd : BlockItemBase::BlockAdd, liveItems());
}

GeometryCommand::GeometryCommand(BlockView* view, const QString& text, const QList<Move>& moves,
    const QList<BusState>& before, const QList<BusState>& after)
    : BlockViewCommand(view, text, true)
    , m_moves(moves)
    , m_before(before)
    , m_after(after)
{
}

void GeometryCommand::apply(bool forward)
{
    QList<QGraphicsItem*> items;
    // Blocks first: moving them drags their buses, which the saved states then put right.
    for (const Move& move : qAsConst(m_moves))
        if (move.block) {
            move.block->setPos(forward ? move.to : move.from);
            items.append(move.block);
        }
    for (const BusState& state : forward ? m_after : m_before) {
        state.restore();
        // Buses are listed only when the command has no moves; otherwise they are restored but the
        // report names just the blocks.
        if (m_moves.isEmpty() && state.bus)
            items.append(state.bus);
    }
    report(m_moves.isEmpty() ? BlockItemBase::BusChange : BlockItemBase::BlockMove, items);
}
