#pragma once

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

class BlockBusItem;
class BlockPinItem;
class QGraphicsScene;

// Finds wires as schematic editors draw them: out of a pin with a short stub, then in
// horizontal and vertical runs on the grid, around every block and its captions, with as few
// bends as the shortest way allows, and beside the other buses rather than on top of them.
class BusRouter {
public:
    // 'routed' is the bus being routed: the others are kept apart from it.
    BusRouter(const QGraphicsScene* scene, qreal gridStep, const BlockBusItem* routed = nullptr);

    // The route between two pins, both ends included.
    QPolygonF route(const BlockPinItem* from, const BlockPinItem* to) const;
    // The route from a pin to a free point (a loose bus end or a bend placed by hand).
    QPolygonF route(const BlockPinItem* from, const QPointF& to) const;

private:
    struct End;
    struct Window;

    // Whether the point lies where grid nodes can be counted; elsewhere a bus is one straight
    // run, as it was drawn.
    bool onTheGrid(const QPointF& point) const;
    End pinEnd(const BlockPinItem* pin) const;
    End pointEnd(const QPointF& point) const;
    QPolygonF route(const End& from, const End& to) const;
    bool search(const End& from, const End& to, const Window& window, QPolygonF* path) const;
    Window windowAround(const End& from, const End& to, int margin) const;
    Window windowOverAll(const End& from, const End& to, int margin) const;
    void markObstacles(Window* window) const;
    void markOtherBuses(Window* window) const;
    QPolygonF fallback(const End& from, const End& to) const;

    qreal m_step;
    QVector<QRectF> m_obstacles;
    // The horizontal and vertical runs of the other buses.
    QVector<QLineF> m_otherRuns;
    QRectF m_obstacleBounds;
};
