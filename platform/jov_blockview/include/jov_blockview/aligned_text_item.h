#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsItem>

// A text whose anchor, named by its alignment (for example the middle of the bottom edge for
// Qt::AlignHCenter | Qt::AlignBottom), stays at the item's position whatever the text is.
class JOV_BLOCKVIEW_EXPORT AlignedTextItem : public QGraphicsItem {
public:
    explicit AlignedTextItem(QGraphicsItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush& brush);

    // The offset of the anchor named by 'alignment' from the top left corner of the text.
    QPointF _point(Qt::Alignment alignment) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

private:
    QSizeF textSize() const;
    void textGeometryChanging();

    QString m_text;
    QFont m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    QBrush m_brush = QBrush(Qt::black);
};
