/*
 * Holds a bus as a list of points, draws it and finds its way again when a pin moves. The list is
 * the first point, m_startLeg routed bends, the bends placed by hand, m_endLeg routed bends and
 * the last point. Rerouting replaces the routed legs and leaves the hand-placed bends alone, so
 * edits of the list must keep both counts in step with it. Joining an end to a pin also enters the
 * bus in that pin's list, and leaving takes it out again. Changes that affect the outline announce
 * themselves through geometryChanging first.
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

qreal distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const qreal length2 = QPointF::dotProduct(ab, ab);
    // Bounding t to 0..1 keeps the nearest point on the segment. For p (5, 3), a (0, 0) and b (4,
    // 0), t is 20 / 16, cut to 1, so the distance is measured from b. A segment of no length is
    // measured from a.
    const qreal t = length2 > 0 ? qBound(0.0, QPointF::dotProduct(p - a, ab) / length2, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return qSqrt(QPointF::dotProduct(d, d));
}
}

BlockBusItem::BlockBusItem(bool orthogonal, QGraphicsItem* parent)
    : BlockItemBase(parent)
    , m_orthogonal(orthogonal)
{
    setFlag(ItemIsSelectable);
    setZValue(-1); // under the blocks, so that pins stay reachable
}

BlockBusItem::~BlockBusItem()
{
    // Leaving both pins here keeps them from holding a pointer to a deleted bus.
    setStartPin(nullptr);
    setEndPin(nullptr);
}

void BlockBusItem::setOrthogonal(bool orthogonal)
{
    geometryChanging();
    m_orthogonal = orthogonal;
}

void BlockBusItem::setAttribute(int attribute)
{
    geometryChanging();
    m_attribute = attribute;
}

void BlockBusItem::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BlockBusItem::geometryChanging() { prepareGeometryChange(); }

void BlockBusItem::setPoints(const QPolygonF& points)
{
    geometryChanging();
    m_points = points;
    // The new inner points count as placed by hand. A caller that knows of routed legs sets the
    // counts afterwards, as load does.
    m_startLeg = 0;
    m_endLeg = 0;
}

void BlockBusItem::setPoint(int index, const QPointF& point)
{
    if (index < 0 || index >= m_points.size() || m_points.at(index) == point)
        return;
    geometryChanging();
    m_points[index] = point;
}

void BlockBusItem::insertPoint(int index, const QPointF& point)
{
    geometryChanging();
    index = qBound(0, index, int(m_points.size()));
    // The new point becomes a hand-placed bend, and routed bends between it and the middle do too.
    // With 6 points, a start leg of 2 and an end leg of 1, inserting at 2 cuts the start leg to 1,
    // while inserting at 5 cuts the end leg to 0.
    const int firstOfEndLeg = int(m_points.size()) - 1 - m_endLeg;
    m_points.insert(index, point);
    if (index <= m_startLeg)
        m_startLeg = qMax(0, index - 1);
    else if (index >= firstOfEndLeg)
        m_endLeg = qMax(0, qMin(m_endLeg, int(m_points.size()) - 2 - index));
}

void BlockBusItem::removePoint(int index)
{
    if (index < 0 || index >= m_points.size())
        return;
    geometryChanging();
    const int count = int(m_points.size());
    // A removed routed bend shortens the leg it belonged to.
    if (index >= 1 && index <= m_startLeg)
        --m_startLeg;
    else if (index <= count - 2 && index >= count - 1 - m_endLeg)
        --m_endLeg;
    m_points.removeAt(index);
    // Removing an end turns the bend next to it into the new end, so the legs may have to shrink
    // to the inner points that are left.
    const int inner = qMax(0, int(m_points.size()) - 2);
    m_startLeg = qBound(0, m_startLeg, inner);
    m_endLeg = qBound(0, m_endLeg, inner - m_startLeg);
}

int BlockBusItem::handBendCount() const
{
    // For 6 points with legs of 2 and 1 this gives 6 - 2 - 2 - 1 = 1.
    return qMax(0, int(m_points.size()) - 2 - m_startLeg - m_endLeg);
}

// Turns a routed bend into a hand-placed one by ending its leg before it. Bends of that leg nearer
// the middle become hand-placed as well: with a start leg of 2, keeping bend 1 also keeps bend 2.
// End points and hand-placed bends are left as they are.
void BlockBusItem::keepBend(int index)
{
    const int count = int(m_points.size());
    if (index < 1 || index > count - 2)
        return;
    if (index <= m_startLeg)
        m_startLeg = index - 1;
    if (index >= count - 1 - m_endLeg)
        m_endLeg = count - 2 - index;
}

qreal BlockBusItem::gridStep() const
{
    const BlockView* view = blockView();
    return view ? view->gridStep() : defaultGridStep;
}

void BlockBusItem::reroute()
{
    // Without a hand-placed bend nothing divides the route, so it is found in one piece.
    if (handBendCount() == 0) {
        routeWhole();
        return;
    }
    rerouteEnd(true);
    rerouteEnd(false);
}

void BlockBusItem::routeWhole()
{
    if (m_points.size() < 2 || (!m_startPin && !m_endPin))
        return;
    const BusRouter router(scene(), gridStep(), this);
    QPolygonF route;
    if (m_startPin && m_endPin) {
        route = router.route(m_startPin, m_endPin);
    } else if (m_startPin) {
        route = router.route(m_startPin, m_points.last());
    } else {
        // The router starts from a pin, so with only the end pin joined the route is found
        // backwards and then reversed.
        const QPolygonF back = router.route(m_endPin, m_points.first());
        for (int i = int(back.size()) - 1; i >= 0; --i)
            route << back.at(i);
    }
    // When no route is found, the old points stay.
    if (route.size() < 2)
        return;
    geometryChanging();
    m_points = route;
    // The whole route is booked as the start leg, so handBendCount stays 0 and the next call
    // routes it whole again. A route of 5 points gives a leg of 3.
    m_startLeg = int(route.size()) - 2;
    m_endLeg = 0;
}

void BlockBusItem::rerouteEnd(bool start)
{
    BlockPinItem* pin = start ? m_startPin : m_endPin;
    if (!pin)
        return;
    if (handBendCount() == 0) {
        routeWhole();
        return;
    }
    const BusRouter router(scene(), gridStep(), this);
    // The hand-placed bend nearest to this end stays; only the way to it is found again.
    const int count = int(m_points.size());
    // With 6 points, a start leg of 2 and an end leg of 1, both ends use point 3 as anchor, the
    // single bend placed by hand.
    const int anchor = start ? 1 + m_startLeg : count - 2 - m_endLeg;
    const QPolygonF leg = router.route(pin, m_points.at(anchor));
    if (leg.size() < 2)
        return;
    QPolygonF points;
    if (start) {
        // The leg's last point is left out because the kept part already begins with the anchor.
        // At the other end the leg runs from the pin inwards, so it is appended in reverse, again
        // without that point.
        points = leg.mid(0, leg.size() - 1);
        points += m_points.mid(anchor);
    } else {
        points = m_points.mid(0, anchor + 1);
        for (int i = int(leg.size()) - 2; i >= 0; --i)
            points << leg.at(i);
    }
    geometryChanging();
    const int legLength = int(leg.size()) - 2;
    // Assigned directly, since setPoints would also clear the leg at the other end.
    m_points = points;
    (start ? m_startLeg : m_endLeg) = legLength;
}

int BlockBusItem::pointAt(const QPointF& point, qreal tolerance) const
{
    // The first point within the tolerance wins, even if a later one is nearer.
    for (int i = 0; i < m_points.size(); ++i) {
        const QPointF d = m_points.at(i) - point;
        if (QPointF::dotProduct(d, d) <= tolerance * tolerance)
            return i;
    }
    return -1;
}

// Returns the index of the point where the segment starts, so a bend put into it belongs at that
// index plus 1.
int BlockBusItem::segmentAt(const QPointF& point, qreal tolerance) const
{
    for (int i = 0; i + 1 < m_points.size(); ++i)
        if (distanceToSegment(point, m_points.at(i), m_points.at(i + 1)) <= tolerance)
            return i;
    return -1;
}

void BlockBusItem::joinEnd(BlockPinItem** end, BlockPinItem* pin, int pointIndex)
{
    if (*end == pin)
        return;
    // A pin that holds both ends keeps the bus in its list until the second end leaves too.
    if (*end && *end != (end == &m_startPin ? m_endPin : m_startPin))
        (*end)->detachBus(this);
    *end = pin;
    if (!pin)
        return;
    pin->attachBus(this);
    // A bus without points gets its first one at the pin. A null pin returns earlier, so a
    // loosened end stays where it was.
    if (m_points.isEmpty())
        setPoints(QPolygonF() << pin->scenePos());
    setPoint(pointIndex < 0 ? int(m_points.size()) - 1 : pointIndex, pin->scenePos());
}

void BlockBusItem::setStartPin(BlockPinItem* pin) { joinEnd(&m_startPin, pin, 0); }

void BlockBusItem::setEndPin(BlockPinItem* pin) { joinEnd(&m_endPin, pin, -1); }

QList<BlockItem*> BlockBusItem::connectedBlocks() const
{
    QList<BlockItem*> blocks;
    for (BlockPinItem* pin : { m_startPin, m_endPin }) {
        BlockItem* block = pin ? pin->block() : nullptr;
        // A bus between two pins of one block lists that block once.
        if (block && !blocks.contains(block))
            blocks.append(block);
    }
    return blocks;
}

void BlockBusItem::pinMoved(BlockPinItem* pin)
{
    // Both tests run, as one pin may hold both ends. The end point moves before rerouting, so the
    // bus still reaches the pin when no route is found.
    if (pin == m_startPin) {
        setPoint(0, pin->scenePos());
        rerouteEnd(true);
    }
    if (pin == m_endPin) {
        setPoint(int(m_points.size()) - 1, pin->scenePos());
        rerouteEnd(false);
    }
}

// Only forgets the pointer; calling detachBus on a pin that is going away would be wrong.
void BlockBusItem::pinDestroyed(BlockPinItem* pin)
{
    if (m_startPin == pin)
        m_startPin = nullptr;
    if (m_endPin == pin)
        m_endPin = nullptr;
}

QByteArray BlockBusItem::save() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    ItemStream::writeHeader(stream, busMagic, busFormatVersion);
    // load reads the fields in this same order. The pins are not written, so a loaded bus has
    // loose ends until it is joined again.
    stream << qint32(m_attribute) << m_orthogonal << m_color << zValue() << qint32(m_startLeg)
           << qint32(m_endLeg) << quint32(m_points.size());
    for (const QPointF& p : m_points)
        stream << p;
    return data;
}

// Reads into local variables first, so a false result leaves the bus unchanged.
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
    // Version 1 data has no leg lengths; they stay 0 and its bends count as hand-placed.
    if (version >= 2)
        stream >> startLeg >> endLeg;
    stream >> count;
    // Each point takes 16 bytes; a count the remaining bytes cannot hold is forged.
    if (stream.status() != QDataStream::Ok || count < 2
        || count > quint32(data.size() - stream.device()->pos()) / 16)
        return false;
    // Added as 64-bit numbers so that two large lengths cannot overflow. Five points allow legs of
    // 3 in total.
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
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || !finite)
        return false;
    setStartPin(nullptr);
    setEndPin(nullptr);
    m_attribute = attribute;
    m_orthogonal = orthogonal;
    m_color = color;
    setZValue(z);
    // Must come before the leg lengths are set, because setPoints clears them.
    setPoints(points);
    m_startLeg = startLeg;
    m_endLeg = endLeg;
    return true;
}

QPainterPath BlockBusItem::route() const
{
    QPainterPath path;
    if (m_points.isEmpty())
        return path;
    path.moveTo(m_points.first());
    for (int i = 1; i < m_points.size(); ++i) {
        // An orthogonal bus goes sideways first, then up or down: from (0, 0) to (10, 5) it turns
        // at (10, 0).
        if (m_orthogonal)
            path.lineTo(QPointF(m_points.at(i).x(), m_points.at(i - 1).y()));
        path.lineTo(m_points.at(i));
    }
    return path;
}

QRectF BlockBusItem::boundingRect() const
{
    // Leaves room for half the line or pick width, whichever is larger, and for the handles of a
    // selected bus. A width of 2 gives 4 + 3.5 + 1 = 8.5.
    const qreal margin = qMax(pickWidth, qreal(m_attribute)) / 2 + handleRadius + 1;
    return route().boundingRect().adjusted(-margin, -margin, margin, margin);
}

QPainterPath BlockBusItem::shape() const
{
    QPainterPathStroker stroker;
    // Thin lines are widened to pickWidth, so they can still be hit with the mouse.
    stroker.setWidth(qMax(pickWidth, qreal(m_attribute)));
    return stroker.createStroke(route());
}

void BlockBusItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option->state & QStyle::State_Selected;
    QPen pen(selected ? QColor(0, 120, 215) : m_color, qMax(1, m_attribute));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(route());
    if (!selected)
        return;
    painter->setPen(QPen(QColor(0, 120, 215), 1));
    painter->setBrush(Qt::white);
    for (const QPointF& p : m_points)
        painter->drawRect(
            QRectF(p.x() - handleRadius, p.y() - handleRadius, 2 * handleRadius, 2 * handleRadius));
}
