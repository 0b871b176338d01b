/*
 * Keeps a wire as a list of points and joins its ends to pins, finding the way between them with
 * BusRouter. Inner points form a routed leg at the start, bends placed by hand in the middle and a
 * routed leg at the end; two counts mark the borders. When a pin moves, its end point is moved
 * first and then the leg up to the nearest hand-placed bend is replaced, or the whole route if
 * there is no such bend. Painting, picking and bounds derive from one path built from the points,
 * so they agree on corners that are not stored.
 */
#include "jov_blockview/block_bus_item.h"

#include "bus_router.h"
#include "item_stream.h"
#include "jov_blockview/block_item.h"
#include "jov_blockview/block_pin_item.h"
#include "jov_blockview/block_view.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

namespace {
constexpr quint32 busMagic = 0x4A425553; // "JBUS"
// Version 2 adds the lengths of the routed parts at both ends.
constexpr quint16 busFormatVersion = 2;
constexpr qreal defaultGridStep = 10.0;
constexpr qreal pickWidth = 8.0;
constexpr qreal handleRadius = 3.5;

// Projects p onto the segment and clamps the result to its ends. For a = (0, 0), b = (10, 0) and p
// = (13, 4), t is 1.3, clamped to 1, and the distance is 5. A segment of no length is measured as
// the point a.
qreal distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const qreal length2 = QPointF::dotProduct(ab, ab);
    const qreal t = length2 > 0 ? qBound(0.0, QPointF::dotProduct(p - a, ab) / length2, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return qSqrt(QPointF::dotProduct(d, d));
}
}

class BlockBusItemPrivate {
public:
    bool orthogonal = false;
    int attribute = 1;
    QColor color = QColor(30, 30, 30);
    // The ends are stored along with the bends, so a bus with n points has n - 2 inner ones.
    // startLeg and endLeg together must not exceed that number.
    QPolygonF points;
    // How many inner points at each end were placed by routing rather than by hand.
    int startLeg = 0;
    int endLeg = 0;
    // The pins are not owned. pinDestroyed() clears these pointers when a pin goes away.
    BlockPinItem* startPin = nullptr;
    BlockPinItem* endPin = nullptr;
};

BlockBusItem::BlockBusItem(bool orthogonal, QGraphicsItem* parent)
    : BlockItemBase(parent)
    , d(std::make_unique<BlockBusItemPrivate>())
{
    d->orthogonal = orthogonal;
    setFlag(ItemIsSelectable);
    setZValue(-1); // under the blocks, so that pins stay reachable
}

BlockBusItem::~BlockBusItem()
{
    // Takes the bus off its pins, which would otherwise keep a pointer to a deleted bus.
    setStartPin(nullptr);
    setEndPin(nullptr);
}

bool BlockBusItem::isOrthogonal() const { return d->orthogonal; }

int BlockBusItem::attribute() const { return d->attribute; }

QColor BlockBusItem::color() const { return d->color; }

QPolygonF BlockBusItem::points() const { return d->points; }

BlockPinItem* BlockBusItem::startPin() const { return d->startPin; }

BlockPinItem* BlockBusItem::endPin() const { return d->endPin; }

void BlockBusItem::setOrthogonal(bool orthogonal)
{
    geometryChanging();
    // The stored points stay as they are; only route() then adds or omits the corners between
    // them.
    d->orthogonal = orthogonal;
}

void BlockBusItem::setAttribute(int attribute)
{
    geometryChanging();
    d->attribute = attribute;
}

void BlockBusItem::setColor(const QColor& color)
{
    d->color = color;
    update();
}

void BlockBusItem::geometryChanging() { prepareGeometryChange(); }

void BlockBusItem::setPoints(const QPolygonF& points)
{
    geometryChanging();
    d->points = points;
    d->startLeg = 0;
    d->endLeg = 0;
}

void BlockBusItem::setPoints(const QPolygonF& points, int routedAtStart, int routedAtEnd)
{
    setPoints(points);
    // Five points have three inner ones: counts of 2 and 1 are taken, while 2 and 2 leave both at
    // zero. The sum is formed in 64 bits so that large counts cannot overflow.
    const qint64 inner = qMax(qsizetype(0), points.size() - 2);
    if (routedAtStart < 0 || routedAtEnd < 0 || qint64(routedAtStart) + routedAtEnd > inner)
        return;
    d->startLeg = routedAtStart;
    d->endLeg = routedAtEnd;
}

int BlockBusItem::routedAtStart() const { return d->startLeg; }

int BlockBusItem::routedAtEnd() const { return d->endLeg; }

void BlockBusItem::setPoint(int index, const QPointF& point)
{
    if (index < 0 || index >= d->points.size() || d->points.at(index) == point)
        return;
    geometryChanging();
    // The leg counts do not change here, so a routed bend that is moved may be replaced by the
    // next routing unless keepBend() is called for it.
    d->points[index] = point;
}

// The new point counts as placed by hand, so a leg it falls into is cut short there. With six
// points, startLeg 2 and endLeg 1, inserting at 2 lowers startLeg to 1, inserting at 3 changes
// neither leg, and inserting at 5 lowers endLeg to 0.
void BlockBusItem::insertPoint(int index, const QPointF& point)
{
    geometryChanging();
    index = qBound(0, index, int(d->points.size()));
    // Taken before the insertion, since the index refers to the old numbering.
    const int firstOfEndLeg = int(d->points.size()) - 1 - d->endLeg;
    d->points.insert(index, point);
    if (index <= d->startLeg)
        d->startLeg = qMax(0, index - 1);
    else if (index >= firstOfEndLeg)
        d->endLeg = qMax(0, qMin(d->endLeg, int(d->points.size()) - 2 - index));
}

void BlockBusItem::removePoint(int index)
{
    if (index < 0 || index >= d->points.size())
        return;
    geometryChanging();
    const int count = int(d->points.size());
    if (index >= 1 && index <= d->startLeg)
        --d->startLeg;
    else if (index <= count - 2 && index >= count - 1 - d->endLeg)
        --d->endLeg;
    d->points.removeAt(index);
    // Taking away an end turns its neighbour into the end, so the counts are clamped to the inner
    // points that remain, the start leg first.
    const int inner = qMax(0, int(d->points.size()) - 2);
    d->startLeg = qBound(0, d->startLeg, inner);
    d->endLeg = qBound(0, d->endLeg, inner - d->startLeg);
}

int BlockBusItem::handBendCount() const
{
    return qMax(0, int(d->points.size()) - 2 - d->startLeg - d->endLeg);
}

// With six points and endLeg 3, the end leg holds points 2 to 4; keeping bend 3 leaves only point
// 4 in it. Bends between the kept one and the hand-placed middle then count as placed by hand too.
void BlockBusItem::keepBend(int index)
{
    const int count = int(d->points.size());
    if (index < 1 || index > count - 2)
        return;
    if (index <= d->startLeg)
        d->startLeg = index - 1;
    if (index >= count - 1 - d->endLeg)
        d->endLeg = count - 2 - index;
}

qreal BlockBusItem::gridStep() const
{
    const BlockView* view = blockView();
    return view ? view->gridStep() : defaultGridStep;
}

void BlockBusItem::reroute()
{
    if (handBendCount() == 0) {
        routeWhole();
        return;
    }
    // Neither call changes the number of hand-placed bends, so the second still finds its anchor
    // after the first has replaced the points.
    rerouteEnd(true);
    rerouteEnd(false);
}

void BlockBusItem::routeWhole()
{
    if (d->points.size() < 2 || (!d->startPin && !d->endPin))
        return;
    const BusRouter router(scene(), gridStep(), this);
    QPolygonF route;
    if (d->startPin && d->endPin) {
        route = router.route(d->startPin, d->endPin);
    } else if (d->startPin) {
        route = router.route(d->startPin, d->points.last());
    } else {
        // The router starts from a pin, so with only the end joined the way is found backwards and
        // then reversed to keep the start first.
        const QPolygonF back = router.route(d->endPin, d->points.first());
        for (int i = int(back.size()) - 1; i >= 0; --i)
            route << back.at(i);
    }
    if (route.size() < 2)
        return;
    geometryChanging();
    d->points = route;
    // A whole route is booked as one start leg, which leaves no hand-placed bends, so the next
    // move routes the whole bus again.
    d->startLeg = int(route.size()) - 2;
    d->endLeg = 0;
}

void BlockBusItem::rerouteEnd(bool start)
{
    BlockPinItem* pin = start ? d->startPin : d->endPin;
    if (!pin)
        return;
    if (handBendCount() == 0) {
        routeWhole();
        return;
    }
    const BusRouter router(scene(), gridStep(), this);
    // The hand-placed bend nearest to this end stays; only the way to it is found again.
    const int count = int(d->points.size());
    // With six points, startLeg 2 and endLeg 1, both ends are anchored at point 3, the only bend
    // placed by hand.
    const int anchor = start ? 1 + d->startLeg : count - 2 - d->endLeg;
    const QPolygonF leg = router.route(pin, d->points.at(anchor));
    if (leg.size() < 2)
        return;
    QPolygonF points;
    if (start) {
        // The leg includes the anchor, and so does the kept part; one copy is dropped here, as in
        // the other branch, to avoid a doubled point.
        points = leg.mid(0, leg.size() - 1);
        points += d->points.mid(anchor);
    } else {
        points = d->points.mid(0, anchor + 1);
        for (int i = int(leg.size()) - 2; i >= 0; --i)
            points << leg.at(i);
    }
    geometryChanging();
    // The pin's end and the anchor are not routed bends.
    const int legLength = int(leg.size()) - 2;
    d->points = points;
    (start ? d->startLeg : d->endLeg) = legLength;
}

int BlockBusItem::pointAt(const QPointF& point, qreal tolerance) const
{
    // The lowest index wins when several points are in reach.
    for (int i = 0; i < d->points.size(); ++i) {
        const QPointF offset = d->points.at(i) - point;
        if (QPointF::dotProduct(offset, offset) <= tolerance * tolerance)
            return i;
    }
    return -1;
}

int BlockBusItem::segmentAt(const QPointF& point, qreal tolerance) const
{
    for (int i = 0; i + 1 < d->points.size(); ++i)
        if (distanceToSegment(point, d->points.at(i), d->points.at(i + 1)) <= tolerance)
            return i;
    return -1;
}

void BlockBusItem::joinEnd(BlockPinItem** end, BlockPinItem* pin, int pointIndex)
{
    if (*end == pin)
        return;
    // Both ends may sit on one pin; it is left only when the other end does not use it.
    if (*end && *end != (end == &d->startPin ? d->endPin : d->startPin))
        (*end)->detachBus(this);
    *end = pin;
    if (!pin)
        return;
    pin->attachBus(this);
    if (d->points.isEmpty())
        setPoints(QPolygonF() << pin->scenePos());
    // Only the end point moves here; the bends wait for reroute() or the next move of a pin.
    setPoint(pointIndex < 0 ? int(d->points.size()) - 1 : pointIndex, pin->scenePos());
}

void BlockBusItem::setStartPin(BlockPinItem* pin) { joinEnd(&d->startPin, pin, 0); }

void BlockBusItem::setEndPin(BlockPinItem* pin) { joinEnd(&d->endPin, pin, -1); }

QList<BlockItem*> BlockBusItem::connectedBlocks() const
{
    QList<BlockItem*> blocks;
    for (BlockPinItem* pin : { d->startPin, d->endPin }) {
        BlockItem* block = pin ? pin->block() : nullptr;
        if (block && !blocks.contains(block))
            blocks.append(block);
    }
    return blocks;
}

void BlockBusItem::pinMoved(BlockPinItem* pin)
{
    if (pin == d->startPin) {
        // Set before routing, so that the end stays on the pin even if the router finds no way.
        setPoint(0, pin->scenePos());
        rerouteEnd(true);
    }
    if (pin == d->endPin) {
        setPoint(int(d->points.size()) - 1, pin->scenePos());
        rerouteEnd(false);
    }
}

// Does not call back into the pin, which is being destroyed.
void BlockBusItem::pinDestroyed(BlockPinItem* pin)
{
    if (d->startPin == pin)
        d->startPin = nullptr;
    if (d->endPin == pin)
        d->endPin = nullptr;
}

QByteArray BlockBusItem::save() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    ItemStream::writeHeader(stream, busMagic, busFormatVersion);
    stream << qint32(d->attribute) << d->orthogonal << d->color << zValue() << qint32(d->startLeg)
           << qint32(d->endLeg) << quint32(d->points.size());
    for (const QPointF& p : d->points)
        stream << p;
    return data;
}

// Everything is read into local variables and checked before the first member changes, so a
// refusal leaves the bus as it was.
bool BlockBusItem::load(const QByteArray& data)
{
    QDataStream stream(data);
    quint16 version = 0;
    if (!ItemStream::readHeader(stream, busMagic, busFormatVersion, &version))
        return false;
    qint32 attribute = 0;
    bool orthogonal = false;
    QColor color;
    qreal z = 0;
    qint32 startLeg = 0;
    qint32 endLeg = 0;
    quint32 count = 0;
    stream >> attribute >> orthogonal >> color >> z;
    // Version 1 has no leg lengths; they stay zero and all its bends count as placed by hand.
    if (version >= 2)
        stream >> startLeg >> endLeg;
    stream >> count;
    // Each point takes 16 bytes; a count the remaining bytes cannot hold is forged.
    if (stream.status() != QDataStream::Ok || count < 2
        || count > quint32(data.size() - stream.device()->pos()) / 16)
        return false;
    if (startLeg < 0 || endLeg < 0 || qint64(startLeg) + endLeg > qint64(count) - 2)
        return false;
    QPolygonF points;
    bool finite = qIsFinite(z);
    for (quint32 i = 0; i < count; ++i) {
        QPointF p;
        stream >> p;
        finite = finite && qIsFinite(p.x()) && qIsFinite(p.y());
        points.append(p);
    }
    // Bytes left over after the points are refused as well, and so are infinite or NaN
    // coordinates.
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || !finite)
        return false;
    setStartPin(nullptr);
    setEndPin(nullptr);
    d->attribute = attribute;
    d->orthogonal = orthogonal;
    d->color = color;
    setZValue(z);
    setPoints(points);
    // Set after setPoints(), which resets both legs to zero.
    d->startLeg = startLeg;
    d->endLeg = endLeg;
    return true;
}

QPainterPath BlockBusItem::route() const
{
    QPainterPath path;
    if (d->points.isEmpty())
        return path;
    path.moveTo(d->points.first());
    for (int i = 1; i < d->points.size(); ++i) {
        // Runs horizontally first, then vertically: from (0, 0) to (10, 5) the corner is at (10,
        // 0).
        if (d->orthogonal)
            path.lineTo(QPointF(d->points.at(i).x(), d->points.at(i - 1).y()));
        path.lineTo(d->points.at(i));
    }
    return path;
}

QRectF BlockBusItem::boundingRect() const
{
    // Leaves room for half the picking width and the selection squares with their outline; a line
    // width of 1 gives 4 + 3.5 + 1 = 8.5.
    const qreal margin = qMax(pickWidth, qreal(d->attribute)) / 2 + handleRadius + 1;
    return route().boundingRect().adjusted(-margin, -margin, margin, margin);
}

QPainterPath BlockBusItem::shape() const
{
    // The bare path would count as closed and filled, so clicks between the bends would hit the
    // bus; its stroke covers only the line.
    QPainterPathStroker stroker;
    stroker.setWidth(qMax(pickWidth, qreal(d->attribute)));
    return stroker.createStroke(route());
}

void BlockBusItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option->state & QStyle::State_Selected;
    QPen pen(selected ? QColor(0, 120, 215) : d->color, qMax(1, d->attribute));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(route());
    if (!selected)
        return;
    painter->setPen(QPen(QColor(0, 120, 215), 1));
    painter->setBrush(Qt::white);
    // Squares mark stored points only; corners added by route() get none.
    for (const QPointF& p : d->points)
        painter->drawRect(
            QRectF(p.x() - handleRadius, p.y() - handleRadius, 2 * handleRadius, 2 * handleRadius));
}
