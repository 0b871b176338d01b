#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include "jov_blockview/block_item_base.h"

#include <QColor>
#include <QPolygonF>

#include <memory>

class BlockBusItemPrivate;
class BlockItem;
class BlockPinItem;

/// A wire between two pins: a polyline whose first and last points are its ends and whose
/// inner points are its bends. The bus stays at the scene origin, so its points are scene
/// coordinates. An end joined to a pin follows the pin when its block moves, and the bus is
/// routed again around the blocks: wholly while it has no bends placed by hand, otherwise only
/// between the moved end and the nearest such bend.
class JOV_BLOCKVIEW_EXPORT BlockBusItem : public BlockItemBase {
    Q_OBJECT
public:
    enum { Type = UserType + 3 };

    /// An orthogonal bus is drawn with horizontal and vertical segments only.
    explicit BlockBusItem(bool orthogonal = false, QGraphicsItem* parent = nullptr);
    ~BlockBusItem() override;

    /// The item type of buses, Type.
    int type() const override { return Type; }

    /// Whether the bus runs in horizontal and vertical segments only.
    bool isOrthogonal() const;
    /// Makes the bus orthogonal or lets it run in any direction.
    void setOrthogonal(bool orthogonal);
    /// The line width in pixels (at least 1 is drawn); views set it as they adopt the bus.
    int attribute() const;
    /// Sets the line width in pixels.
    void setAttribute(int attribute);
    /// The colour the bus is drawn in.
    QColor color() const;
    /// Draws the bus in another colour.
    void setColor(const QColor& color);

    /// The ends and bends of the bus in scene coordinates.
    QPolygonF points() const;
    /// Replaces all points; the inner ones count as bends placed by hand.
    void setPoints(const QPolygonF& points);
    /// Replaces all points; of the inner ones, the first 'routedAtStart' and the last
    /// 'routedAtEnd' count as found by routing and the others as placed by hand. Counts that
    /// do not fit the points are ignored (all inner points then count as placed by hand).
    void setPoints(const QPolygonF& points, int routedAtStart, int routedAtEnd);
    /// How many inner points at the start were found by routing.
    int routedAtStart() const;
    /// How many inner points at the end were found by routing.
    int routedAtEnd() const;
    /// Moves the point at index; an index out of range is ignored.
    void setPoint(int index, const QPointF& point);
    /// Inserts a point at index, before the point that was there.
    void insertPoint(int index, const QPointF& point);
    /// Removes the point at index; an index out of range is ignored.
    void removePoint(int index);
    /// The index of the point within 'tolerance' of 'point', or -1.
    int pointAt(const QPointF& point, qreal tolerance) const;
    /// The index of the segment that runs within 'tolerance' of 'point' (segment i runs from
    /// point i to point i + 1), or -1.
    int segmentAt(const QPointF& point, qreal tolerance) const;

    /// Routes the bus again from its joined ends, as after a move of their blocks.
    void reroute();
    /// Bends placed by hand (or given with setPoints) are kept by reroute(); the others were
    /// found by routing and lie at the start or the end of the points.
    int handBendCount() const;
    /// From now on the bend at 'index' stays where it is; the bus's routed parts end before it.
    void keepBend(int index);

    /// The pin the first point is joined to, or null.
    BlockPinItem* startPin() const;
    /// The pin the last point is joined to, or null.
    BlockPinItem* endPin() const;
    /// Joins the end to the pin and moves the end onto it; null leaves the end loose.
    void setStartPin(BlockPinItem* pin);
    /// Joins the last point to the pin and moves it onto it; null leaves the end loose.
    void setEndPin(BlockPinItem* pin);
    /// The blocks whose pins this bus joins, each listed once, start first.
    QList<BlockItem*> connectedBlocks() const;

    /// Geometry and look; the pins are joined again by BlockView::reconnectAll.
    QByteArray save() const;
    /// Restores what save() wrote; bytes that are short or not ours leave the bus unchanged.
    bool load(const QByteArray& data);

    /// The area the bus and its selection marks take.
    QRectF boundingRect() const override;
    /// The outline the mouse picks the bus by, at least a few pixels wide.
    QPainterPath shape() const override;
    /// Draws the bus, in the highlight colour while it is selected.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
        QWidget* widget = nullptr) override;

private:
    friend class BlockPinItem;
    void pinMoved(BlockPinItem* pin);
    void pinDestroyed(BlockPinItem* pin);
    void joinEnd(BlockPinItem** end, BlockPinItem* pin, int pointIndex);
    void rerouteEnd(bool start);
    void routeWhole();
    qreal gridStep() const;
    QPainterPath route() const;
    void geometryChanging();

    std::unique_ptr<BlockBusItemPrivate> d;
};
