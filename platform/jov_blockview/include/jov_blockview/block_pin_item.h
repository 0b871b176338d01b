#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include "jov_blockview/block_item_base.h"

#include <QList>

#include <memory>

class BlockBusItem;
class BlockItem;
class BlockPinItemPrivate;
class QGraphicsSimpleTextItem;

/// A connection point on an edge of a block. Buses end at its centre; its label sits inside
/// the block beside it. A hidden pin keeps its buses but takes no new ones.
class JOV_BLOCKVIEW_EXPORT BlockPinItem : public BlockItemBase {
    Q_OBJECT
public:
    enum { Type = UserType + 2 };
    /// The radius of the circle a pin is drawn as, in scene units.
    static constexpr qreal Radius = 5.0;

    /// Makes a pin of block on its edge, placed offset from the edge's centre, labelled text.
    BlockPinItem(
        BlockItem* block, Qt::Alignment edge, int offset, const QString& text, bool labelVisible);
    ~BlockPinItem() override;

    /// The item type of pins, Type.
    int type() const override { return Type; }
    /// The block the pin belongs to, or null when it has been taken from it.
    BlockItem* block() const;
    /// The edge of the block the pin sits on.
    Qt::Alignment edge() const;
    /// Distance along the edge from its centre; 0 lets the block spread its pins evenly.
    int offset() const;
    /// The label item beside the pin; a host may restyle it.
    QGraphicsSimpleTextItem* label() const;
    /// The pin's name, as its label shows it.
    QString text() const;
    /// The buses that end at this pin, in the order they were joined.
    QList<BlockBusItem*> buses() const;
    /// Whether a further bus may end here: the pin is shown, and free unless multiconnect.
    bool acceptsBus(bool multiconnect) const;
    /// Draws the pin emphasised, as while a bus is drawn towards it.
    void setHighlighted(bool highlighted);

    /// The area of the pin's circle.
    QRectF boundingRect() const override;
    /// The circle the mouse picks the pin by.
    QPainterPath shape() const override;
    /// Draws the pin.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

protected:
    /// Moves the ends of the pin's buses along when the pin moves in the scene.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class BlockBusItem;
    void attachBus(BlockBusItem* bus);
    void detachBus(BlockBusItem* bus);
    void placeLabel();

    std::unique_ptr<BlockPinItemPrivate> d;
};
