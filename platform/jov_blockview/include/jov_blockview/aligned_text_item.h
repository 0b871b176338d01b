#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsItem>

#include <memory>

class AlignedTextItemPrivate;

// A text whose anchor, named by its alignment (for example the middle of the bottom edge for
// Qt::AlignHCenter | Qt::AlignBottom), stays at the item's position whatever the text is.
class JOV_BLOCKVIEW_EXPORT AlignedTextItem : public QGraphicsItem {
public:
    explicit AlignedTextItem(QGraphicsItem* parent = nullptr);
    ~AlignedTextItem() override;

    QString text() const;
    void setText(const QString& text);
    QFont font() const;
    void setFont(const QFont& font);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    QBrush brush() const;
    void setBrush(const QBrush& brush);

    // The offset of the anchor named by 'alignment' from the top left corner of the text.
    QPointF _point(Qt::Alignment alignment) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

private:
    QSizeF textSize() const;
    void textGeometryChanging();

    std::unique_ptr<AlignedTextItemPrivate> d;
};
