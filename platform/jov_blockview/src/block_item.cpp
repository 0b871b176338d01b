/*
 * Draws a rectangular block centred on its own origin, spreads its pins along the four edges, and
 * stores its geometry, colour and properties as a binary record. A new size goes through _resize,
 * which bounds it, rebuilds the rectangle and lays the pins out again; load ends there too, once
 * all it read has passed its checks. Moves pass through itemChange, where a drag in a BlockView is
 * snapped to the grid.
 */
#include "jov_blockview/block_item.h"

#include "item_stream.h"
#include "jov_blockview/block_bus_item.h"
#include "jov_blockview/block_pin_item.h"
#include "jov_blockview/block_view.h"

#include <QBuffer>
#include <QDataStream>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

namespace {
constexpr quint32 blockMagic = 0x4A424C4B; // "JBLK"
constexpr quint16 blockFormatVersion = 1;
constexpr qreal cornerRadius = 4.0;
constexpr qreal maxBlockSide = 100000.0;

bool isEdge(Qt::Alignment edge, Qt::Alignment wanted) { return (edge & wanted) == wanted; }

// Reduces a combination of flags to one edge, tried in the order left, right, top, bottom:
// AlignTop | AlignRight gives AlignRight, and flags that name no edge give AlignLeft. layoutEdge
// compares edges with ==, so a pin must carry exactly one.
Qt::Alignment mainEdge(Qt::Alignment edge)
{
    for (Qt::Alignment e : { Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom })
        if (isEdge(edge, e))
            return e;
    return Qt::AlignLeft;
}
}

class BlockItemPrivate {
public:
    QColor color = QColor(230, 230, 230);
    QRectF rect = QRectF(-50, -30, 100, 60);
    QList<BlockPinItem*> pins;
    QList<QGraphicsItem*> decors;
};

BlockItem::BlockItem(QGraphicsItem* parent)
    : BlockItemBase(parent)
    , d(std::make_unique<BlockItemPrivate>())
{
    // Without ItemSendsGeometryChanges itemChange would not hear of moves, and neither snapping
    // nor the repaint of the children's old area would happen.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
}

BlockItem::~BlockItem() = default;

QColor BlockItem::color() const { return d->color; }

QRectF BlockItem::mainRect() const { return d->rect; }

QSizeF BlockItem::size() const { return d->rect.size(); }

QList<BlockPinItem*> BlockItem::pins() const { return d->pins; }

QList<QGraphicsItem*> BlockItem::decors() const { return d->decors; }

void BlockItem::setColor(const QColor& color)
{
    d->color = color;
    // Resizing to the unchanged size is what brings the repaint; it lays the pins out again as
    // well.
    _resize(size());
}

void BlockItem::_resize(const QSizeF& size)
{
    // Must precede the change of d->rect, which boundingRect returns: the scene has to learn of
    // the old bounds first.
    prepareGeometryChange();
    updateChildrenArea(); // the pins move with the edges
    // A negative side becomes 0 and one of 250000 becomes 100000. The rectangle stays centred, so
    // 100 x 60 starts at (-50, -30) and a resize moves all four edges.
    const QSizeF s(
        qBound(0.0, size.width(), maxBlockSide), qBound(0.0, size.height(), maxBlockSide));
    d->rect = QRectF(QPointF(-s.width() / 2, -s.height() / 2), s);
    layoutPins();
    update();
}

BlockPinItem* BlockItem::addPin(
    Qt::Alignment edge, int offset, const QString& text, bool labelVisible)
{
    // The block becomes the pin's parent item and so owns it; d->pins only refers to it.
    auto* pin = new BlockPinItem(this, mainEdge(edge), offset, text, labelVisible);
    d->pins.append(pin);
    // Automatic pins share the length of their edge, so a newcomer shifts the others there; the
    // other three edges are unaffected.
    layoutEdge(pin->edge());
    return pin;
}

BlockPinItem* BlockItem::pinByText(const QString& text) const
{
    for (BlockPinItem* pin : d->pins)
        if (pin->text() == text)
            return pin;
    return nullptr;
}

BlockPinItem* BlockItem::pinAtBus(const BlockBusItem* bus) const
{
    for (BlockPinItem* pin : d->pins)
        if (pin->buses().contains(const_cast<BlockBusItem*>(bus)))
            return pin;
    return nullptr;
}

void BlockItem::addDecor(QGraphicsItem* item)
{
    if (!item || d->decors.contains(item))
        return;
    item->setParentItem(this);
    // Clicks on a decoration reach the block beneath it.
    item->setAcceptedMouseButtons(Qt::NoButton);
    d->decors.append(item);
}

void BlockItem::layoutPins()
{
    for (Qt::Alignment edge : { Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom })
        layoutEdge(edge);
}

void BlockItem::layoutEdge(Qt::Alignment edge)
{
    // Offset 0 means "place me automatically"; any other offset is the distance from the middle of
    // the edge, positive to the right or downwards.
    QList<BlockPinItem*> spread;
    for (BlockPinItem* pin : qAsConst(d->pins))
        if (pin->edge() == edge && pin->offset() == 0)
            spread.append(pin);
    const bool vertical = edge == Qt::AlignLeft || edge == Qt::AlignRight;
    const qreal length = vertical ? d->rect.height() : d->rect.width();
    const QPointF centre = edge == Qt::AlignLeft ? QPointF(d->rect.left(), 0)
        : edge == Qt::AlignRight                 ? QPointF(d->rect.right(), 0)
        : edge == Qt::AlignTop                   ? QPointF(0, d->rect.top())
                                                 : QPointF(0, d->rect.bottom());
    for (BlockPinItem* pin : qAsConst(d->pins)) {
        if (pin->edge() != edge)
            continue;
        qreal along = pin->offset();
        if (along == 0) {
            const int index = int(spread.indexOf(pin));
            // Divides the edge into equal gaps, measured from its middle: two pins on an edge 60
            // long get 60 * 1 / 3 - 30 = -10 and 60 * 2 / 3 - 30 = 10. A single pin lands in the
            // middle.
            along = length * (index + 1) / (spread.size() + 1) - length / 2;
        }
        pin->setPos(centre + (vertical ? QPointF(0, along) : QPointF(along, 0)));
    }
}

QByteArray BlockItem::save() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    ItemStream::writeHeader(stream, blockMagic, blockFormatVersion);
    // load reads these fields back in the same order and types; a change here needs the same
    // change there.
    stream << pos() << size() << d->color << zValue();
    writeProperties(stream);
    return data;
}

bool BlockItem::load(const QByteArray& data)
{
    QDataStream stream(data);
    if (!ItemStream::readHeader(stream, blockMagic, blockFormatVersion))
        return false;
    // Everything is read into locals, so that data refused by a check below leaves the block as it
    // was.
    QPointF position;
    QSizeF blockSize;
    QColor color;
    qreal z = 0;
    stream >> position >> blockSize >> color >> z;
    QList<Property> properties;
    // Bytes left over after the properties also make the record invalid.
    if (stream.status() != QDataStream::Ok || !readProperties(stream, &properties)
        || !stream.atEnd())
        return false;
    if (!qIsFinite(position.x()) || !qIsFinite(position.y()) || !qIsFinite(z)
        || !qIsFinite(blockSize.width()) || !qIsFinite(blockSize.height())
        || !acceptsProperties(properties))
        return false;
    setProperties(properties);
    setPos(position);
    setZValue(z);
    d->color = color;
    _resize(blockSize);
    return true;
}

bool BlockItem::acceptsProperties(const QList<Property>&) const { return true; }

QRectF BlockItem::boundingRect() const { return d->rect; }

void BlockItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option->state & QStyle::State_Selected;
    // Drawn half a pen inside, so that the outline stays within the bounding rectangle.
    const qreal penWidth = selected ? 2.0 : 1.0;
    QPen pen(selected ? QColor(0, 120, 215) : d->color.darker(160), penWidth);
    if (selected)
        pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(d->color);
    painter->drawRoundedRect(
        d->rect.adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2), cornerRadius,
        cornerRadius);
}

void BlockItem::updateChildrenArea()
{
    // While anyone listens to QGraphicsScene::changed (BlockView does), the scene repaints
    // only the moved item's own old rectangle, not that of its children; captions above the
    // block and pin labels would be left behind on screen.
    if (scene() && !childItems().isEmpty())
        scene()->update(mapRectToScene(childrenBoundingRect()));
}

QVariant BlockItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        // The change is announced before it takes effect, so the children are still mapped to the
        // place they are about to leave.
        updateChildrenArea();
        BlockView* view = blockView();
        // The returned point replaces the requested one. Positions set while no drag is running
        // are kept exactly, off the grid or not.
        if (view && view->isDraggingBlocks())
            return view->snapToGrid(value.toPointF());
    }
    return BlockItemBase::itemChange(change, value);
}
