/*
 * Draws a text so that one point of its box, chosen by the alignment, lies at the item's origin.
 * The box is measured from the current text and font each time, then shifted by the anchor's
 * offset within it, so the scene and the painting work from the same rectangle and no cached size
 * has to be kept up to date.
 */
#include "jov_blockview/aligned_text_item.h"

#include <QFontMetricsF>
#include <QPainter>

class AlignedTextItemPrivate {
public:
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QBrush brush = QBrush(Qt::black);
};

AlignedTextItem::AlignedTextItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , d(std::make_unique<AlignedTextItemPrivate>())
{
}

AlignedTextItem::~AlignedTextItem() = default;

QString AlignedTextItem::text() const { return d->text; }

QFont AlignedTextItem::font() const { return d->font; }

Qt::Alignment AlignedTextItem::alignment() const { return d->alignment; }

QBrush AlignedTextItem::brush() const { return d->brush; }

void AlignedTextItem::setText(const QString& text)
{
    if (text == d->text)
        return;
    textGeometryChanging();
    d->text = text;
}

void AlignedTextItem::setFont(const QFont& font)
{
    textGeometryChanging();
    d->font = font;
}

void AlignedTextItem::setAlignment(Qt::Alignment alignment)
{
    textGeometryChanging();
    d->alignment = alignment;
}

void AlignedTextItem::setBrush(const QBrush& brush)
{
    d->brush = brush;
    update();
}

// Call this before storing the new value: the scene must still get the old box from
// boundingRect(), or its index goes stale and traces of the old text can remain.
void AlignedTextItem::textGeometryChanging() { prepareGeometryChange(); }

QSizeF AlignedTextItem::textSize() const
{
    if (d->text.isEmpty())
        return QSizeF();
    const QFontMetricsF metrics(d->font);
    return metrics.boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, d->text).size();
}

// For a text of 80 by 20, AlignHCenter with AlignBottom gives (40, 20), so boundingRect() runs
// from (-40, -20) to (40, 0).
QPointF AlignedTextItem::_point(Qt::Alignment alignment) const
{
    const QSizeF size = textSize();
    qreal x = 0;
    if (alignment & Qt::AlignRight)
        x = size.width();
    else if (alignment & Qt::AlignHCenter)
        x = size.width() / 2;
    qreal y = 0;
    if (alignment & Qt::AlignBottom)
        y = size.height();
    else if (alignment & Qt::AlignVCenter)
        y = size.height() / 2;
    return QPointF(x, y);
}

QRectF AlignedTextItem::boundingRect() const { return QRectF(-_point(d->alignment), textSize()); }

void AlignedTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (d->text.isEmpty())
        return;
    painter->setFont(d->font);
    painter->setPen(QPen(d->brush, 0));
    // The horizontal flag still matters inside the fitted box, because it lines up shorter lines
    // of a text with several lines.
    const Qt::Alignment horizontal = d->alignment & Qt::AlignHorizontal_Mask;
    painter->drawText(
        boundingRect(), int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignTop, d->text);
}
