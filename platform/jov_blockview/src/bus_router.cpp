/*
 * Finds right-angled ways for a bus around the blocks of a scene with an A* search on a grid. The
 * constructor takes a snapshot of obstacles and other buses, so a router does not notice later
 * changes to the diagram. Each route turns its ends into grid nodes with a lead from the true
 * position, searches a small window, then one over all obstacles, and falls back to a simple
 * corner. The result is joined from lead, path and reversed lead and then simplified.
 */
#include "bus_router.h"

#include "jov_blockview/block_bus_item.h"
#include "jov_blockview/block_item.h"
#include "jov_blockview/block_pin_item.h"

#include <QGraphicsScene>

#include <climits>
#include <cmath>
#include <functional>
#include <queue>
#include <vector>

namespace {
// Grid nodes closer to an obstacle than this share of a step are taken; just under a half
// step, so that a run between two free neighbours never passes through an obstacle, however
// thin, and two blocks a step apart still leave a lane between them.
constexpr qreal clearanceShare = 0.49;
// A bend costs as much as this many steps: of two equally long ways the straighter wins.
constexpr int bendCost = 3;
// A step along another bus costs this much more: buses that share a run cannot be told apart.
constexpr int sharedRunCost = 6;
// These are bits of one byte, so a node can be blocked and carry runs both ways at once.
constexpr unsigned char blockedNode = 1;
constexpr unsigned char horizontalRun = 2;
constexpr unsigned char verticalRun = 4;
constexpr int nearMargin = 8;
constexpr int farMargin = 4;
constexpr qint64 largestWindow = qint64(1) << 20;
// One more than the last real direction, so it also serves as the fifth state of a node.
constexpr int noDirection = 4;
// Right, down, left, up, with y growing downwards. Even numbers are therefore horizontal, and the
// opposite lies two further on.
constexpr int stepX[] = { 1, 0, -1, 0 };
constexpr int stepY[] = { 0, 1, 0, -1 };

int outwardDirection(Qt::Alignment edge)
{
    if (edge & Qt::AlignRight)
        return 0;
    if (edge & Qt::AlignBottom)
        return 1;
    if (edge & Qt::AlignLeft)
        return 2;
    return 3;
}

// Only for the four real directions: noDirection would come out as 2, so callers test for it
// first.
int opposite(int direction) { return (direction + 2) % 4; }

// A count of grid steps as an int, held within a range that any arithmetic on it stays in.
int toNode(qreal steps) { return int(qBound(qreal(-1e9), steps, qreal(1e9))); }

// Drops repeated points and the middle one of three on one horizontal or vertical line.
QPolygonF simplified(const QPolygonF& points)
{
    // For example (0,0), (10,0), (20,0), (20,10) becomes (0,0), (20,0), (20,10). Slanting runs are
    // kept as they are.
    QPolygonF result;
    for (const QPointF& p : points) {
        if (!result.isEmpty() && result.last() == p)
            continue;
        if (result.size() >= 2) {
            const QPointF& a = result.at(result.size() - 2);
            const QPointF& b = result.last();
            if ((a.x() == b.x() && b.x() == p.x()) || (a.y() == b.y() && b.y() == p.y()))
                result.removeLast();
        }
        result.append(p);
    }
    return result;
}
}

struct BusRouter::End {
    // From the bus end itself to its grid node: a pin's stub, or the way onto the grid.
    QPolygonF lead;
    QPoint node;
    int direction = noDirection; // the way out of a pin; none for a free point
};

// A rectangle of grid nodes with their marks, row by row. An empty window stands for one that was
// too large, and search refuses it.
struct BusRouter::Window {
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> blocked;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(const QPoint& node) const
    {
        return node.x() >= x0 && node.y() >= y0 && node.x() < x0 + width && node.y() < y0 + height;
    }
    int index(const QPoint& node) const { return (node.y() - y0) * width + (node.x() - x0); }
};

BusRouter::BusRouter(const QGraphicsScene* scene, qreal gridStep, const BlockBusItem* routed)
    : m_step(gridStep > 0 && std::isfinite(gridStep) ? gridStep : 10.0)
{
    if (!scene)
        return;
    for (BlockItemBase* item : BlockItemBase::itemsInScene(scene, BlockBusItem::Type)) {
        // The bus being routed is left out, or its old course would push the new one away.
        if (item == routed)
            continue;
        // Slanting runs are skipped, since a path along grid lines cannot share them.
        const QPolygonF points = static_cast<const BlockBusItem*>(item)->points();
        for (int i = 1; i < points.size(); ++i)
            if (points.at(i).x() == points.at(i - 1).x()
                || points.at(i).y() == points.at(i - 1).y())
                m_otherRuns.append(QLineF(points.at(i - 1), points.at(i)));
    }
    for (QGraphicsItem* item : scene->items()) {
        if (item->type() != BlockItem::Type || !item->isVisible())
            continue;
        const auto* block = static_cast<const BlockItem*>(item);
        // The block's body and its visible decors are separate obstacles, so a way may still pass
        // between them.
        m_obstacles.append(block->mapRectToScene(block->mainRect()));
        for (const QGraphicsItem* decor : block->decors())
            if (decor->isVisible() && !decor->boundingRect().isEmpty())
                m_obstacles.append(decor->sceneBoundingRect());
    }
    for (const QRectF& rect : qAsConst(m_obstacles))
        m_obstacleBounds |= rect;
}

QPolygonF BusRouter::route(const BlockPinItem* from, const BlockPinItem* to) const
{
    // Positions that do not fit the grid get a plain straight line instead of a search.
    if (!onTheGrid(from->scenePos()) || !onTheGrid(to->scenePos()))
        return QPolygonF() << from->scenePos() << to->scenePos();
    return route(pinEnd(from), pinEnd(to));
}

QPolygonF BusRouter::route(const BlockPinItem* from, const QPointF& to) const
{
    if (!onTheGrid(from->scenePos()) || !onTheGrid(to))
        return QPolygonF() << from->scenePos() << to;
    return route(pinEnd(from), pointEnd(to));
}

bool BusRouter::onTheGrid(const QPointF& point) const
{
    // Far beyond any diagram (a forged one): grid nodes there would not fit an int.
    constexpr qreal farthestNode = 1e8;
    // NaN and infinity fail these comparisons too, so they count as off the grid.
    return std::abs(point.x() / m_step) < farthestNode
        && std::abs(point.y() / m_step) < farthestNode;
}

BusRouter::End BusRouter::pinEnd(const BlockPinItem* pin) const
{
    End end;
    const QPointF at = pin->scenePos();
    end.direction = outwardDirection(pin->edge());
    const BlockItem* block = pin->block();
    const qreal clearance = clearanceShare * m_step;
    // The same clearance as in markObstacles is used, so the stub ends outside the nodes its own
    // block takes. A pin without a block is treated as a body of no size.
    const QRectF body = (block ? block->mapRectToScene(block->mainRect()) : QRectF(at, at))
                            .adjusted(-clearance, -clearance, clearance, clearance);
    // The stub ends on the first grid line beyond the block's clearance.
    const bool horizontal = end.direction == 0 || end.direction == 2;
    int across = 0;
    switch (end.direction) {
    case 0:
        across = toNode(std::floor(qMax(body.right(), at.x()) / m_step)) + 1;
        break;
    case 1:
        across = toNode(std::floor(qMax(body.bottom(), at.y()) / m_step)) + 1;
        break;
    case 2:
        // Mirrored for the left and the top: rounding up and then taking one less gives the first
        // line before the body.
        across = toNode(std::ceil(qMin(body.left(), at.x()) / m_step)) - 1;
        break;
    default:
        across = toNode(std::ceil(qMin(body.top(), at.y()) / m_step)) - 1;
        break;
    }
    const int along = toNode(std::round((horizontal ? at.y() : at.x()) / m_step));
    end.node = horizontal ? QPoint(across, along) : QPoint(along, across);
    end.lead << at;
    // The bus first leaves the pin at a right angle and only then slides along the grid line to
    // its node.
    end.lead << (horizontal ? QPointF(across * m_step, at.y()) : QPointF(at.x(), across * m_step));
    end.lead << QPointF(end.node) * m_step;
    return end;
}

BusRouter::End BusRouter::pointEnd(const QPointF& point) const
{
    End end;
    end.node
        = QPoint(toNode(std::round(point.x() / m_step)), toNode(std::round(point.y() / m_step)));
    // For a point already on the grid both entries coincide, and simplified drops one of them.
    end.lead << point << QPointF(end.node) * m_step;
    return end;
}

QPolygonF BusRouter::route(const End& from, const End& to) const
{
    QPolygonF path;
    // The larger window is built only if the near one has no way, which keeps the usual case
    // cheap.
    const bool found = search(from, to, windowAround(from, to, nearMargin), &path)
        || search(from, to, windowOverAll(from, to, farMargin), &path);
    if (!found)
        return simplified(fallback(from, to));
    QPolygonF points = from.lead;
    points += path;
    // Leads are stored from the end outwards, so the target's is appended backwards to arrive at
    // the pin.
    for (int i = int(to.lead.size()) - 1; i >= 0; --i)
        points << to.lead.at(i);
    return simplified(points);
}

QPolygonF BusRouter::fallback(const End& from, const End& to) const
{
    QPolygonF points = from.lead;
    const QPointF a = QPointF(from.node) * m_step;
    const QPointF b = QPointF(to.node) * m_step;
    // One corner level with the start and in line with the target. Obstacles are not looked at
    // here.
    points << QPointF(b.x(), a.y());
    for (int i = int(to.lead.size()) - 1; i >= 0; --i)
        points << to.lead.at(i);
    return points;
}

BusRouter::Window BusRouter::windowAround(const End& from, const End& to, int margin) const
{
    Window window;
    // The distance is taken in 64 bits and bounded first, so the int sums below cannot overflow.
    if (std::abs(qint64(from.node.x()) - to.node.x()) > largestWindow
        || std::abs(qint64(from.node.y()) - to.node.y()) > largestWindow)
        return window;
    window.x0 = qMin(from.node.x(), to.node.x()) - margin;
    window.y0 = qMin(from.node.y(), to.node.y()) - margin;
    // Nodes (2, 3) and (12, 8) with a margin of 8 give a corner at (-6, -5) and a size of 27 by
    // 22; the 1 counts both border nodes.
    window.width = std::abs(from.node.x() - to.node.x()) + 2 * margin + 1;
    window.height = std::abs(from.node.y() - to.node.y()) + 2 * margin + 1;
    // The limit bounds the memory of a search, which keeps five states for each node.
    if (qint64(window.width) * window.height > largestWindow)
        return Window();
    markObstacles(&window);
    markOtherBuses(&window);
    return window;
}

BusRouter::Window BusRouter::windowOverAll(const End& from, const End& to, int margin) const
{
    const QRectF ends = QRectF(QPointF(from.node) * m_step, QPointF(to.node) * m_step).normalized();
    const QRectF all = m_obstacleBounds | ends;
    // Sizes stay floating until they are checked, since a far obstacle could exceed an int. The
    // margin leaves free lanes outside the outermost obstacle, so a way around everything can be
    // found.
    const qreal left = std::floor(all.left() / m_step) - margin;
    const qreal top = std::floor(all.top() / m_step) - margin;
    const qreal width = std::ceil(all.right() / m_step) + margin - left + 1;
    const qreal height = std::ceil(all.bottom() / m_step) + margin - top + 1;
    if (!(width * height <= largestWindow) || std::abs(left) > INT_MAX / 2
        || std::abs(top) > INT_MAX / 2)
        return Window();
    Window window;
    window.x0 = int(left);
    window.y0 = int(top);
    window.width = int(width);
    window.height = int(height);
    markObstacles(&window);
    markOtherBuses(&window);
    return window;
}

void BusRouter::markObstacles(Window* window) const
{
    // This resets all marks, so it has to run before markOtherBuses adds its own.
    window->blocked.assign(size_t(window->width) * size_t(window->height), 0);
    const qreal clearance = clearanceShare * m_step;
    for (const QRectF& obstacle : m_obstacles) {
        const QRectF area = obstacle.adjusted(-clearance, -clearance, clearance, clearance);
        const qreal firstX = qMax(std::ceil(area.left() / m_step), qreal(window->x0));
        const qreal lastX
            = qMin(std::floor(area.right() / m_step), qreal(window->x0 + window->width - 1));
        const qreal firstY = qMax(std::ceil(area.top() / m_step), qreal(window->y0));
        const qreal lastY
            = qMin(std::floor(area.bottom() / m_step), qreal(window->y0 + window->height - 1));
        for (int y = int(firstY); y <= int(lastY) && firstY <= lastY; ++y)
            for (int x = int(firstX); x <= int(lastX) && firstX <= lastX; ++x)
                window->blocked[size_t(window->index(QPoint(x, y)))] |= blockedNode;
    }
}

void BusRouter::markOtherBuses(Window* window) const
{
    auto onGrid = [this](qreal coordinate, int* node) {
        const qreal steps = coordinate / m_step;
        if (!(std::abs(steps) < INT_MAX / 2) || std::abs(steps - std::round(steps)) > 1e-6)
            return false;
        *node = int(std::lround(steps));
        return true;
    };
    for (const QLineF& run : m_otherRuns) {
        const bool horizontal = run.y1() == run.y2();
        int across = 0;
        if (!onGrid(horizontal ? run.y1() : run.x1(), &across))
            continue;
        const qreal from = qMin(horizontal ? run.x1() : run.y1(), horizontal ? run.x2() : run.y2());
        const qreal to = qMax(horizontal ? run.x1() : run.y1(), horizontal ? run.x2() : run.y2());
        // Only the part inside the window: a run of a forged diagram may be huge.
        const int first = horizontal ? window->x0 : window->y0;
        const int last = first + (horizontal ? window->width : window->height) - 1;
        // Only nodes the run really touches are marked, so its ends are rounded inwards.
        const qreal lowest = qMax(std::ceil(from / m_step), qreal(first));
        const qreal highest = qMin(std::floor(to / m_step), qreal(last));
        for (int along = int(lowest); lowest <= highest && along <= int(highest); ++along) {
            const QPoint node = horizontal ? QPoint(along, across) : QPoint(across, along);
            if (window->contains(node))
                window->blocked[size_t(window->index(node))]
                    |= horizontal ? horizontalRun : verticalRun;
        }
    }
}

bool BusRouter::search(const End& from, const End& to, const Window& window, QPolygonF* path) const
{
    if (window.isEmpty() || !window.contains(from.node) || !window.contains(to.node))
        return false;
    const int nodes = window.width * window.height;
    // The direction of arrival is part of the state, because the price of the next step depends on
    // it. A node reached from two sides must keep both costs.
    const int states = nodes * (noDirection + 1);
    std::vector<int> cost(size_t(states), INT_MAX);
    std::vector<int> previous(size_t(states), -1);
    const int goal = window.index(to.node);
    // The lead is walked from the node to the pin, against the pin's way out, so arriving in that
    // direction needs no last bend.
    const int arrival = to.direction == noDirection ? noDirection : opposite(to.direction);
    // The remaining steps without any extra cost. As each step costs at least 1, this does not
    // overestimate, and the first goal state taken from the queue is a cheapest one.
    auto heuristic = [&](int node) {
        const int x = node % window.width + window.x0;
        const int y = node / window.width + window.y0;
        return std::abs(x - to.node.x()) + std::abs(y - to.node.y());
    };
    using Entry = std::pair<int, int>; // estimated total, state
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    // The start already faces the way its pin's stub points, so turning off at once costs a bend
    // like any other.
    const int start = window.index(from.node) * (noDirection + 1) + from.direction;
    cost[size_t(start)] = 0;
    open.push({ heuristic(window.index(from.node)), start });
    int reached = -1;
    while (!open.empty()) {
        const auto [estimate, state] = open.top();
        open.pop();
        const int node = state / (noDirection + 1);
        const int direction = state % (noDirection + 1);
        if (estimate - heuristic(node) > cost[size_t(state)])
            continue; // a cheaper way here was found after this entry was queued
        if (node == goal) {
            reached = state;
            break;
        }
        const QPoint here(node % window.width + window.x0, node / window.width + window.y0);
        for (int next = 0; next < 4; ++next) {
            // Going straight back is barred, which also keeps the path from running over its own
            // stub.
            if (direction != noDirection && next == opposite(direction))
                continue;
            const QPoint there(here.x() + stepX[next], here.y() + stepY[next]);
            if (!window.contains(there))
                continue;
            const int thereNode = window.index(there);
            const unsigned char marks = window.blocked[size_t(thereNode)];
            // The goal may lie within the clearance of another block and must stay reachable. The
            // start node is not tested either.
            if ((marks & blockedNode) && thereNode != goal)
                continue;
            int step = cost[size_t(state)] + 1;
            // Only a run in the same direction costs extra; crossing another bus is free of it.
            if (marks & (next % 2 == 0 ? horizontalRun : verticalRun))
                step += sharedRunCost;
            // A straight step costs 1, one with a turn 4, and a turn onto another bus's run 10.
            if (direction != noDirection && direction != next)
                step += bendCost;
            if (thereNode == goal && arrival != noDirection && next != arrival)
                step += bendCost;
            const int thereState = thereNode * (noDirection + 1) + next;
            if (step < cost[size_t(thereState)]) {
                cost[size_t(thereState)] = step;
                previous[size_t(thereState)] = state;
                open.push({ step + heuristic(thereNode), thereState });
            }
        }
    }
    if (reached < 0)
        return false;
    QPolygonF nodesOnWay;
    // The start state has no predecessor, and its -1 ends the walk. Prepending turns the backward
    // chain into the order from start to goal.
    for (int state = reached; state >= 0; state = previous[size_t(state)]) {
        const int node = state / (noDirection + 1);
        nodesOnWay.prepend(
            QPointF(node % window.width + window.x0, node / window.width + window.y0) * m_step);
    }
    *path = nodesOnWay;
    return true;
}
