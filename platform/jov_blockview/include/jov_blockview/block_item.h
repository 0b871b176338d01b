#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include "jov_blockview/block_item_base.h"
#include "jov_blockview/property_storage.h"

#include <QColor>

#include <memory>

class BlockBusItem;
class BlockItemPrivate;
class BlockPinItem;

/// A block of the diagram: a filled rectangle centred on the item's position, with pins on
/// its edges, decorations that move with it, and named properties that say what it stands for.
class JOV_BLOCKVIEW_EXPORT BlockItem : public BlockItemBase, public PropertyStorage {
    Q_OBJECT
public:
    enum { Type = UserType + 1 };

    /// Makes a grey block of 100 by 60 without pins or properties.
    explicit BlockItem(QGraphicsItem* parent = nullptr);
    ~BlockItem() override;

    /// The item type of blocks, Type.
    int type() const override { return Type; }

    /// The fill colour of the main rectangle.
    QColor color() const;
    /// Fills the main rectangle with another colour.
    void setColor(const QColor& color);
    /// The main rectangle in item coordinates, centred on the item's position.
    QRectF mainRect() const;
    /// The size of the main rectangle.
    QSizeF size() const;
    /// Sets the size of the main rectangle and lays the pins out on its edges again.
    void _resize(const QSizeF& size);

    /// Adds a pin on the edge (Qt::AlignLeft, AlignRight, AlignTop or AlignBottom). 'offset'
    /// places it along the edge from the edge's centre; 0 spreads such pins evenly.
    BlockPinItem* addPin(Qt::Alignment edge, int offset, const QString& text, bool labelVisible);
    /// The block's pins in the order they were added.
    QList<BlockPinItem*> pins() const;
    /// The first pin with this text, or null.
    BlockPinItem* pinByText(const QString& text) const;
    /// This block's pin that the bus ends at, or null.
    BlockPinItem* pinAtBus(const BlockBusItem* bus) const;
    /// Attaches an item that moves with the block; the block owns it from now on.
    void addDecor(QGraphicsItem* item);
    /// The decorations added with addDecor, in the order they were added.
    QList<QGraphicsItem*> decors() const;

    /// Position, size, colour, stacking and every property; pins and decorations are the
    /// subclass's own and are not stored.
    QByteArray save() const;
    /// Restores what save() wrote; bytes that are short or not ours leave the block unchanged.
    bool load(const QByteArray& data);

    /// The main rectangle.
    QRectF boundingRect() const override;
    /// Draws the main rectangle, with a dashed highlight frame while it is selected.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

protected:
    /// Snaps the block to the grid of its view while the user drags it.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    /// Whether load() may take these properties; a subclass refuses bytes saved by blocks it
    /// cannot stand for. Takes everything by default.
    virtual bool acceptsProperties(const QList<Property>& properties) const;

private:
    void layoutPins();
    void layoutEdge(Qt::Alignment edge);
    void updateChildrenArea();

    std::unique_ptr<BlockItemPrivate> d;
};
