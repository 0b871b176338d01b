#include "jov_blockview/block_bus_item.h"

#include "item_stream.h"
#include "jov_blockview/block_item.h"
#include "jov_blockview/block_pin_item.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

namespace {
constexpr quint32 busMagic = 0x4A425553; // "JBUS"
constexpr quint16 busFormatVersion = 1;
constexpr qreal pickWidth = 8.0;
constexpr qreal handleRadius = 3.5;

qreal distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const qreal length2 = QPointF::dotProduct(ab, ab);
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
    m_points.insert(qBound(0, index, int(m_points.size())), point);
}

void BlockBusItem::removePoint(int index)
{
    if (index < 0 || index >= m_points.size())
        return;
    geometryChanging();
    m_points.removeAt(index);
}

int BlockBusItem::pointAt(const QPointF& point, qreal tolerance) const
{
    for (int i = 0; i < m_points.size(); ++i) {
        const QPointF d = m_points.at(i) - point;
        if (QPointF::dotProduct(d, d) <= tolerance * tolerance)
            return i;
    }
    return -1;
}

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
    if (*end && *end != (end == &m_startPin ? m_endPin : m_startPin))
        (*end)->detachBus(this);
    *end = pin;
    if (!pin)
        return;
    pin->attachBus(this);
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
        if (block && !blocks.contains(block))
            blocks.append(block);
    }
    return blocks;
}

void BlockBusItem::pinMoved(BlockPinItem* pin)
{
    if (pin == m_startPin)
        setPoint(0, pin->scenePos());
    if (pin == m_endPin)
        setPoint(int(m_points.size()) - 1, pin->scenePos());
}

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
    stream << qint32(m_attribute) << m_orthogonal << m_color << zValue()
           << quint32(m_points.size());
    for (const QPointF& p : m_points)
        stream << p;
    return data;
}

bool BlockBusItem::load(const QByteArray& data)
{
    QDataStream stream(data);
    if (!ItemStream::readHeader(stream, busMagic, busFormatVersion))
        return false;
    qint32 attribute = 0;
    bool orthogonal = false;
    QColor color;
    qreal z = 0;
    quint32 count = 0;
    stream >> attribute >> orthogonal >> color >> z >> count;
    // Each point takes 16 bytes; a count the remaining bytes cannot hold is forged.
    if (stream.status() != QDataStream::Ok || count < 2
        || count > quint32(data.size() - stream.device()->pos()) / 16)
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
    setPoints(points);
    return true;
}

QPainterPath BlockBusItem::route() const
{
    QPainterPath path;
    if (m_points.isEmpty())
        return path;
    path.moveTo(m_points.first());
    for (int i = 1; i < m_points.size(); ++i) {
        if (m_orthogonal)
            path.lineTo(QPointF(m_points.at(i).x(), m_points.at(i - 1).y()));
        path.lineTo(m_points.at(i));
    }
    return path;
}

QRectF BlockBusItem::boundingRect() const
{
    const qreal margin = qMax(pickWidth, qreal(m_attribute)) / 2 + handleRadius + 1;
    return route().boundingRect().adjusted(-margin, -margin, margin, margin);
}

QPainterPath BlockBusItem::shape() const
{
    QPainterPathStroker stroker;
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
