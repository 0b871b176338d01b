#pragma once

#include "jov_blockview/block_item_base.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QUndoCommand>

class BlockBusItem;
class BlockItem;
class BlockPinItem;
class BlockView;
class QGraphicsScene;

// What puts a bus back exactly as it was: its bytes and the pins its ends join.
struct BusState {
    QPointer<BlockBusItem> bus;
    QByteArray bytes;
    QPointer<BlockPinItem> start;
    QPointer<BlockPinItem> end;

    static BusState of(BlockBusItem* bus);
    bool operator==(const BusState& other) const;
    void restore() const;
};

// An edit of a BlockView that the view's undo stack takes back. Items are held by guarded
// pointers: an item deleted behind the stack's back is skipped, never touched.
class BlockViewCommand : public QUndoCommand {
public:
    // 'done' tells that the edit has happened already, so the push does not repeat it.
    BlockViewCommand(BlockView* view, const QString& text, bool done);

    void redo() final;
    void undo() final;

protected:
    virtual void apply(bool forward) = 0;
    // Adds the item to the scene at the place in the view's lists it had before.
    static void putBackInScene(QGraphicsScene* scene, BlockItemBase* item);
    void report(BlockItemBase::Action action, const QList<QGraphicsItem*>& items) const;

    QPointer<BlockView> m_view;

private:
    bool m_skipRedo;
};

// Blocks and buses that enter or leave the diagram. While they are out, the command owns them.
class PresenceCommand : public BlockViewCommand {
public:
    PresenceCommand(BlockView* view, const QString& text, const QList<QGraphicsItem*>& items,
        bool removal, bool done);
    ~PresenceCommand() override;

private:
    void apply(bool forward) override;
    void takeOut();
    void putBack();
    QList<QGraphicsItem*> liveItems() const;

    QList<QPointer<BlockItem>> m_blocks;
    QList<QPointer<BlockBusItem>> m_buses;
    QList<BusState> m_busStates;
    bool m_removal;
    bool m_out;
};

// Blocks that moved and buses whose points or ends changed.
class GeometryCommand : public BlockViewCommand {
public:
    struct Move {
        QPointer<BlockItem> block;
        QPointF from;
        QPointF to;
    };

    GeometryCommand(BlockView* view, const QString& text, const QList<Move>& moves,
        const QList<BusState>& before, const QList<BusState>& after);

private:
    void apply(bool forward) override;

    QList<Move> m_moves;
    QList<BusState> m_before;
    QList<BusState> m_after;
};
