/*
 * Draws a connection point on a block's edge with a text label beside it, and keeps the list of
 * buses that end on it. Buses enter and leave that list through attachBus and detachBus, and its
 * state decides both the fill of the circle and whether another bus may join. The listed buses are
 * called back when the pin moves in the scene and when it is destroyed.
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

BlockPinItem::BlockPinItem(
    BlockItem* block, Qt::Alignment edge, int offset, const QString& text, bool labelVisible)
    : BlockItemBase(block)
    , m_edge(edge)
    , m_offset(offset)
    , m_label(new QGraphicsSimpleTextItem(text, this))
{
    m_label->setVisible(labelVisible);
    m_label->setAcceptedMouseButtons(Qt::NoButton);
    QFont font = m_label->font();
    font.setPointSizeF(qMax(6.0, font.pointSizeF() - 1));
    m_label->setFont(font);
    // Without this flag Qt does not report scene position changes, and the buses would not hear of
    // a dragged block.
    setFlag(ItemSendsScenePositionChanges);
    setAcceptHoverEvents(true);
    setCursor(Qt::CrossCursor);
    placeLabel();
}

BlockPinItem::~BlockPinItem()
{
    // The loop runs over a copy, so a bus that detaches itself during the call cannot disturb it.
    const QList<BlockBusItem*> buses = m_buses;
    for (BlockBusItem* bus : buses)
        bus->pinDestroyed(this);
}

BlockItem* BlockPinItem::block() const
{
    return parentItem() && parentItem()->type() == BlockItem::Type
        ? static_cast<BlockItem*>(parentItem())
        : nullptr;
}

QString BlockPinItem::text() const { return m_label->text(); }

bool BlockPinItem::acceptsBus(bool multiconnect) const
{
    // A hidden pin takes no bus. Without multiconnect a single bus fills the pin.
    return isVisible() && (multiconnect || m_buses.isEmpty());
}

void BlockPinItem::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void BlockPinItem::attachBus(BlockBusItem* bus)
{
    if (!m_buses.contains(bus))
        m_buses.append(bus);
    update();
}

void BlockPinItem::detachBus(BlockBusItem* bus)
{
    m_buses.removeAll(bus);
    update();
}

void BlockPinItem::placeLabel()
{
    // The label goes to the inner side of the edge: a pin on the left edge has its text to the
    // right, centred on the pin's height.
    const QRectF text = m_label->boundingRect();
    QPointF at;
    if (m_edge & Qt::AlignLeft)
        at = QPointF(Radius + labelGap, -text.height() / 2);
    else if (m_edge & Qt::AlignRight)
        at = QPointF(-Radius - labelGap - text.width(), -text.height() / 2);
    else if (m_edge & Qt::AlignTop)
        at = QPointF(-text.width() / 2, Radius + labelGap);
    else
        at = QPointF(-text.width() / 2, -Radius - labelGap - text.height());
    m_label->setPos(at);
}

QRectF BlockPinItem::boundingRect() const
{
    // The margin leaves room for the thicker highlight pen and, through shape(), makes the pin
    // easier to hit.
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
    const bool joined = !m_buses.isEmpty();
    painter->setPen(
        QPen(m_highlighted ? QColor(0, 120, 215) : QColor(40, 40, 40), m_highlighted ? 2.0 : 1.0));
    painter->setBrush(joined ? QColor(40, 40, 40) : QColor(255, 255, 255));
    painter->drawEllipse(QPointF(0, 0), Radius, Radius);
}

QVariant BlockPinItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemScenePositionHasChanged)
        for (BlockBusItem* bus : qAsConst(m_buses))
            bus->pinMoved(this);
    return BlockItemBase::itemChange(change, value);
}
