#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include "jov_blockview/block_item_base.h"

#include <QGraphicsView>

#include <memory>

class BlockBusItem;
class BlockItem;
class BlockPinItem;
class BlockViewPrivate;

// An editor of block diagrams. With the mouse: drag a block to move it (snapped to the grid),
// click, Ctrl+click or drag a rubber band to select, drag from a pin to another pin to draw a
// bus (releasing or clicking on empty space puts a bend there, Escape or the right button
// gives up), drag a bus point to move it, double-click a bus to add a bend or a bend to remove
// it, the wheel zooms, the middle button pans, Delete removes the selection. Each such edit
// ends with actionEvent.
class JOV_BLOCKVIEW_EXPORT BlockView : public QGraphicsView {
    Q_OBJECT
    Q_PROPERTY(bool pinMulticonnect READ pinMulticonnect WRITE setPinMulticonnect)
    Q_PROPERTY(bool miniMap READ miniMap WRITE setMiniMap)
    Q_PROPERTY(bool gridVisible READ gridVisible WRITE setGridVisible)
    Q_PROPERTY(bool gridSnap READ gridSnap WRITE setGridSnap)
    Q_PROPERTY(double gridStep READ gridStep WRITE setGridStep)
public:
    explicit BlockView(QWidget* parent = nullptr);
    ~BlockView() override;

    // In the order they entered the scene.
    QList<BlockItem*> blocks() const;
    QList<BlockBusItem*> buses() const;
    QList<BlockItem*> selectedBlocks() const;

    // Puts a block, bus or other item into the diagram; the scene owns it. A bus passes
    // through loadBus first and is replaced by what it returns (the original deleted when
    // that differs), or dropped when it returns null.
    void addItem(QGraphicsItem* item);
    void removeAll();
    // Deletes the selected blocks and buses, and the buses that end at the deleted blocks.
    void removeSelected();
    // Joins every bus end to the pin it touches, and loosens ends that touch none.
    void reconnectAll();
    // The shown pin at the scene point, or null.
    BlockPinItem* pinAt(const QPointF& scenePoint) const;

    bool pinMulticonnect() const;
    void setPinMulticonnect(bool on);
    bool miniMap() const;
    void setMiniMap(bool on);
    bool gridVisible() const;
    void setGridVisible(bool on);
    bool gridSnap() const;
    void setGridSnap(bool on);
    qreal gridStep() const;
    void setGridStep(qreal step);
    QPointF snapToGrid(const QPointF& point) const;
    // True while the user drags blocks with the mouse.
    bool isDraggingBlocks() const;
    qreal zoom() const;
    void setZoom(qreal factor);

    // Called for every bus that enters the view, drawn by the user or added; returns the bus
    // to use (the same by default).
    virtual BlockBusItem* loadBus(BlockBusItem* bus);
    // Called on Ctrl+V with the blocks copied by Ctrl+C that still exist and the scene point
    // under the cursor; subclasses make the copies. Does nothing by default.
    virtual void copyBlocks(QList<BlockItem*> blocks, QPointF scenePoint);

signals:
// The signal shares its name with QWidget's event handler actionEvent(QActionEvent*), which the
// view does not use; hiding it is intended.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    void actionEvent(BlockItemBase::Action action, QList<QGraphicsItem*> items);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // The grid's spacing in scene units; subclasses read it while they place items.
    qreal m_gridStep = 10.0;

private:
    bool startBus(BlockPinItem* pin);
    void trackBus(const QPointF& scenePoint);
    void finishBus(BlockPinItem* pin);
    void cancelBus();
    void addBend(const QPointF& scenePoint);
    bool grabBusPoint(const QPointF& scenePoint);
    void dragBusPoint(const QPointF& scenePoint);
    void releaseBusPoint(const QPointF& scenePoint);
    bool editBendAt(const QPointF& scenePoint);
    BlockBusItem* busAt(const QPointF& scenePoint) const;
    qreal pickTolerance() const;
    void setHighlightedPin(BlockPinItem* pin);
    void rememberBlockPositions();
    QList<QGraphicsItem*> movedBlocks() const;
    QList<QGraphicsItem*> takeSelected();
    void deleteItems(const QList<QGraphicsItem*>& items);
    void purgeTrash();
    void growSceneRect();
    void placeMiniMap();
    void removeUserSelection();
    void copySelection();
    void pasteCopied();

    std::unique_ptr<BlockViewPrivate> d;
};
