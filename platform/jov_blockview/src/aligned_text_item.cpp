/*
 * Draws a text placed so that a chosen point of its box, given by the alignment, lies at the
 * item's origin.
 */
#include "jov_blockview/aligned_text_item.h"

#include <QFontMetricsF>
#include <QPainter>

AlignedTextItem::AlignedTextItem(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
}

void AlignedTextItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    // The scene must hear of the change before m_text is replaced, because boundingRect is
    // computed from it.
    textGeometryChanging();
    m_text = text;
}

void AlignedTextItem::setFont(const QFont& font)
{
    textGeometryChanging();
    m_font = font;
}

void AlignedTextItem::setAlignment(Qt::Alignment alignment)
{
    textGeometryChanging();
    m_alignment = alignment;
}

void AlignedTextItem::setBrush(const QBrush& brush)
{
    m_brush = brush;
    update();
}

void AlignedTextItem::textGeometryChanging() { prepareGeometryChange(); }

QSizeF AlignedTextItem::textSize() const
{
    if (m_text.isEmpty())
        return QSizeF();
    const QFontMetricsF metrics(m_font);
    return metrics.boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, m_text).size();
}

// Offset of the aligned point from the top left corner of the text. For a 40 by 10 text, right and
// bottom give (40, 10), so boundingRect starts at (-40, -10) and the text ends at the origin.
// Without a matching flag the offset stays 0.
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

QRectF AlignedTextItem::boundingRect() const { return QRectF(-_point(m_alignment), textSize()); }

void AlignedTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_text.isEmpty())
        return;
    painter->setFont(m_font);
    painter->setPen(QPen(m_brush, 0));
    // The box already fits the text's height, so only the horizontal part matters, for lines of
    // different length.
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    painter->drawText(
        boundingRect(), int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignTop, m_text);
}
