/*
 * Draws the scene scaled down into a small widget of fixed size, frames the part the view shows,
 * and centres the view where the left button is pressed or dragged. sourceRect and targetRect
 * together define the mapping: paintEvent applies it from scene to widget, centreViewAt the other
 * way round.
 */
#include "block_mini_map.h"

#include "jov_blockview/block_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int mapWidth = 180;
constexpr int mapHeight = 120;
constexpr qreal frame = 4.0;
}

BlockMiniMap::BlockMiniMap(BlockView* view)
    : QWidget(view)
    , m_view(view)
{
    setFixedSize(mapWidth, mapHeight);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Overview: click or drag to move the view"));
}

QRectF BlockMiniMap::sourceRect() const
{
    const QRectF shown = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    QRectF items = m_view->scene()->itemsBoundingRect();
    // The shown part is included so that its frame stays on the map when the view is scrolled away
    // from the items. Without items it is all the map covers.
    return (items.isNull() ? shown : items.united(shown)).adjusted(-20, -20, 20, 20);
}

QRectF BlockMiniMap::targetRect(const QRectF& source) const
{
    const QRectF area = QRectF(rect()).adjusted(frame, frame, -frame, -frame);
    // The usable area is 172 x 112: a source of 400 x 400 becomes 112 x 112 and, once centred,
    // starts at x = 34.
    QSizeF size = source.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(area.center());
    return target;
}

void BlockMiniMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(150, 150, 160));
    painter.setBrush(QColor(250, 250, 252, 230));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF source = sourceRect();
    if (source.isEmpty())
        return;
    const QRectF target = targetRect(source);
    m_view->scene()->render(&painter, target, source, Qt::KeepAspectRatio);
    const QRectF shown = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    // One factor serves both axes because targetRect keeps the aspect ratio.
    const qreal scale = target.width() / source.width();
    const QRectF frameRect((shown.left() - source.left()) * scale + target.left(),
        (shown.top() - source.top()) * scale + target.top(), shown.width() * scale,
        shown.height() * scale);
    painter.setPen(QPen(QColor(0, 120, 215), 1.5));
    painter.setBrush(QColor(0, 120, 215, 30));
    painter.drawRect(frameRect.intersected(QRectF(rect())));
}

void BlockMiniMap::centreViewAt(const QPoint& point)
{
    const QRectF source = sourceRect();
    if (source.isEmpty())
        return;
    const QRectF target = targetRect(source);
    const qreal scale = source.width() / target.width();
    m_view->centerOn(QPointF((point.x() - target.left()) * scale + source.left(),
        (point.y() - target.top()) * scale + source.top()));
    // Centring may have changed the shown part and with it sourceRect, so the map is drawn anew.
    update();
}

void BlockMiniMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        centreViewAt(event->pos());
}

void BlockMiniMap::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        centreViewAt(event->pos());
}

// The base class would ignore the event, which passes it on to the parent widget, here the view.
void BlockMiniMap::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
