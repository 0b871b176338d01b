#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include "jov_blockview/block_item_base.h"

#include <QList>

#include <memory>

class BlockBusItem;
class BlockItem;
class BlockPinItemPrivate;
class QGraphicsSimpleTextItem;

// A connection point on an edge of a block. Buses end at its centre; its label sits inside
// the block beside it. A hidden pin keeps its buses but takes no new ones.
class JOV_BLOCKVIEW_EXPORT BlockPinItem : public BlockItemBase {
    Q_OBJECT
public:
    enum { Type = UserType + 2 };
    static constexpr qreal Radius = 5.0;

    BlockPinItem(
        BlockItem* block, Qt::Alignment edge, int offset, const QString& text, bool labelVisible);
    ~BlockPinItem() override;

    int type() const override { return Type; }
    BlockItem* block() const;
    Qt::Alignment edge() const;
    // Distance along the edge from its centre; 0 lets the block spread its pins evenly.
    int offset() const;
    QGraphicsSimpleTextItem* label() const;
    QString text() const;
    // The buses that end at this pin, in the order they were joined.
    QList<BlockBusItem*> buses() const;
    // Whether a further bus may end here: the pin is shown, and free unless multiconnect.
    bool acceptsBus(bool multiconnect) const;
    void setHighlighted(bool highlighted);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class BlockBusItem;
    void attachBus(BlockBusItem* bus);
    void detachBus(BlockBusItem* bus);
    void placeLabel();

    std::unique_ptr<BlockPinItemPrivate> d;
};
