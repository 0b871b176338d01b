/*
 * Provides the round connection point that sits on a block's edge as its child item, with a text
 * label of its own. The pin lists the buses joined to it through attachBus and detachBus, and uses
 * the list to decide whether it takes another, to paint itself filled, and to tell those buses
 * when it moves in the scene or is destroyed.
 */
#include "jov_blockview/block_pin_item.h"

#include "jov_blockview/block_bus_item.h"
#include "jov_blockview/block_item.h"

#include <QCursor>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

namespace {
constexpr qreal labelGap = 3.0;
constexpr qreal pickMargin = 2.0;
}

class BlockPinItemPrivate {
public:
    Qt::Alignment edge;
    int offset = 0;
    QGraphicsSimpleTextItem* label = nullptr;
    QList<BlockBusItem*> buses;
    bool highlighted = false;
};

BlockPinItem::BlockPinItem(
    BlockItem* block, Qt::Alignment edge, int offset, const QString& text, bool labelVisible)
    : BlockItemBase(block)
    , d(std::make_unique<BlockPinItemPrivate>())
{
    d->edge = edge;
    d->offset = offset;
    d->label = new QGraphicsSimpleTextItem(text, this);
    d->label->setVisible(labelVisible);
    d->label->setAcceptedMouseButtons(Qt::NoButton);
    QFont font = d->label->font();
    // One point smaller than the default but at least 6: 9 becomes 8, 6.5 becomes 6. A font sized
    // in pixels reports -1 and gets 6 too.
    font.setPointSizeF(qMax(6.0, font.pointSizeF() - 1));
    d->label->setFont(font);
    // Makes itemChange hear of moves of the block as well, in which the pin's own position
    // relative to the block stays the same.
    setFlag(ItemSendsScenePositionChanges);
    setAcceptHoverEvents(true);
    setCursor(Qt::CrossCursor);
    placeLabel();
}

BlockPinItem::~BlockPinItem()
{
    // The loop runs over a copy, since a detachBus called in response would change d->buses under
    // it.
    const QList<BlockBusItem*> buses = d->buses;
    for (BlockBusItem* bus : buses)
        bus->pinDestroyed(this);
}

BlockItem* BlockPinItem::block() const
{
    // The type check guards the cast; a pin without a block as its parent yields null.
    return parentItem() && parentItem()->type() == BlockItem::Type
        ? static_cast<BlockItem*>(parentItem())
        : nullptr;
}

Qt::Alignment BlockPinItem::edge() const { return d->edge; }

int BlockPinItem::offset() const { return d->offset; }

QGraphicsSimpleTextItem* BlockPinItem::label() const { return d->label; }

QList<BlockBusItem*> BlockPinItem::buses() const { return d->buses; }

QString BlockPinItem::text() const { return d->label->text(); }

bool BlockPinItem::acceptsBus(bool multiconnect) const
{
    // A hidden pin takes no bus. Without multiconnect a visible one takes a bus only while it has
    // none.
    return isVisible() && (multiconnect || d->buses.isEmpty());
}

void BlockPinItem::setHighlighted(bool highlighted)
{
    if (highlighted == d->highlighted)
        return;
    d->highlighted = highlighted;
    update();
}

void BlockPinItem::attachBus(BlockBusItem* bus)
{
    // A bus is listed once however often it is attached, and a single detachBus takes it off.
    if (!d->buses.contains(bus))
        d->buses.append(bus);
    update();
}

void BlockPinItem::detachBus(BlockBusItem* bus)
{
    d->buses.removeAll(bus);
    update();
}

void BlockPinItem::placeLabel()
{
    // Labels go to the inner side of the edge: right of a left pin, below a top pin, centred on
    // the pin along the edge.
    const QRectF text = d->label->boundingRect();
    QPointF at;
    if (d->edge & Qt::AlignLeft)
        at = QPointF(Radius + labelGap, -text.height() / 2);
    else if (d->edge & Qt::AlignRight)
        at = QPointF(-Radius - labelGap - text.width(), -text.height() / 2);
    else if (d->edge & Qt::AlignTop)
        at = QPointF(-text.width() / 2, Radius + labelGap);
    else
        at = QPointF(-text.width() / 2, -Radius - labelGap - text.height());
    d->label->setPos(at);
}

QRectF BlockPinItem::boundingRect() const
{
    // Reaches 2 units beyond the drawn circle, which leaves room for the pen and makes the pin
    // easier to hit; shape takes the ellipse within this rectangle, so its corners do not count.
    const qreal r = Radius + pickMargin;
    return QRectF(-r, -r, 2 * r, 2 * r);
}

QPainterPath BlockPinItem::shape() const
{
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void BlockPinItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool joined = !d->buses.isEmpty();
    painter->setPen(QPen(
        d->highlighted ? QColor(0, 120, 215) : QColor(40, 40, 40), d->highlighted ? 2.0 : 1.0));
    painter->setBrush(joined ? QColor(40, 40, 40) : QColor(255, 255, 255));
    painter->drawEllipse(QPointF(0, 0), Radius, Radius);
}

QVariant BlockPinItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemScenePositionHasChanged)
        for (BlockBusItem* bus : qAsConst(d->buses))
            bus->pinMoved(this);
    return BlockItemBase::itemChange(change, value);
}
