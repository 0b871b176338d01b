#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsItem>

#include <memory>

class AlignedTextItemPrivate;

/// A text whose anchor, named by its alignment (for example the middle of the bottom edge for
/// Qt::AlignHCenter | Qt::AlignBottom), stays at the item's position whatever the text is.
class JOV_BLOCKVIEW_EXPORT AlignedTextItem : public QGraphicsItem {
public:
    /// Makes an empty text anchored at its top left corner, drawn in black.
    explicit AlignedTextItem(QGraphicsItem* parent = nullptr);
    ~AlignedTextItem() override;

    /// The text shown.
    QString text() const;
    /// Shows another text; the anchor stays where it is.
    void setText(const QString& text);
    /// The font the text is drawn in.
    QFont font() const;
    /// Draws the text in another font.
    void setFont(const QFont& font);
    /// The alignment that names the anchor point of the text.
    Qt::Alignment alignment() const;
    /// Chooses another anchor point; the text moves so that it lies at the item's position.
    void setAlignment(Qt::Alignment alignment);
    /// The brush the text is drawn with.
    QBrush brush() const;
    /// Draws the text with another brush.
    void setBrush(const QBrush& brush);

    /// The offset of the anchor named by 'alignment' from the top left corner of the text.
    QPointF _point(Qt::Alignment alignment) const;

    /// The rectangle the text takes around the anchor.
    QRectF boundingRect() const override;
    /// Draws the text.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

private:
    QSizeF textSize() const;
    void textGeometryChanging();

    std::unique_ptr<AlignedTextItemPrivate> d;
};
