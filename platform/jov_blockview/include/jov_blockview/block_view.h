#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include "jov_blockview/block_item_base.h"

#include <QGraphicsView>

#include <memory>

class BlockBusItem;
class BlockItem;
class BlockPinItem;
class BlockViewPrivate;
class QUndoStack;

/// An editor of block diagrams. With the mouse: drag a block to move it (snapped to the grid),
/// click, Ctrl+click or drag a rubber band to select, drag from a pin to another pin to draw a
/// bus (releasing or clicking on empty space puts a bend there, Escape or the right button
/// gives up), drag a bus point to move it, double-click a bus to add a bend or a bend to remove
/// it, Ctrl+wheel zooms, F fits the diagram into the view, the middle button pans, Delete
/// removes the selection. Each such edit ends with actionEvent and goes onto undoStack(), which
/// Ctrl+Z and Ctrl+Shift+Z walk (undoing or redoing an edit reports it with actionEvent too).
class JOV_BLOCKVIEW_EXPORT BlockView : public QGraphicsView {
    Q_OBJECT
    Q_PROPERTY(bool pinMulticonnect READ pinMulticonnect WRITE setPinMulticonnect)
    Q_PROPERTY(bool miniMap READ miniMap WRITE setMiniMap)
    Q_PROPERTY(bool gridVisible READ gridVisible WRITE setGridVisible)
    Q_PROPERTY(bool gridSnap READ gridSnap WRITE setGridSnap)
    Q_PROPERTY(double gridStep READ gridStep WRITE setGridStep)
public:
    /// Makes an empty diagram with its own scene, a visible grid and snapping on.
    explicit BlockView(QWidget* parent = nullptr);
    ~BlockView() override;

    /// In the order they entered the scene.
    QList<BlockItem*> blocks() const;
    /// The buses of the diagram, in the order they entered the scene; a bus being drawn is not
    /// listed.
    QList<BlockBusItem*> buses() const;
    /// The selected blocks, in the order they entered the scene.
    QList<BlockItem*> selectedBlocks() const;

    /// Puts a block, bus or other item into the diagram; the scene owns it. A bus passes
    /// through loadBus first and is replaced by what it returns (the original deleted when
    /// that differs), or dropped when it returns null.
    void addItem(QGraphicsItem* item);
    /// Deletes every item of the diagram, and forgets the edits on the undo stack.
    void removeAll();
    /// Deletes the selected blocks and buses, and the buses that end at the deleted blocks.
    /// This cannot be undone; see removeItems().
    void removeSelected();
    /// Takes the blocks and buses out of the diagram, with the buses that end at those blocks,
    /// as one edit on the undo stack named text. Returns false when there was nothing to take.
    bool removeItems(const QList<QGraphicsItem*>& items, const QString& text);
    /// Puts items that the host has just added into the diagram onto the undo stack as one
    /// edit named text, so that undo takes them out again.
    void recordAdded(const QList<QGraphicsItem*>& items, const QString& text);
    /// The edits of the diagram, for hosts to undo, redo, push their own edits or watch for
    /// unsaved changes. Owned by the view.
    QUndoStack* undoStack() const;
    /// Joins every bus end to the pin it touches, and loosens ends that touch none.
    void reconnectAll();
    /// The shown pin at the scene point, or null.
    BlockPinItem* pinAt(const QPointF& scenePoint) const;

    /// Whether a pin may take more than one bus (off by default).
    bool pinMulticonnect() const;
    /// Lets pins take any number of buses, or one each.
    void setPinMulticonnect(bool on);
    /// Whether the overview of the diagram shows in a corner of the view.
    bool miniMap() const;
    /// Shows or hides the overview of the diagram.
    void setMiniMap(bool on);
    /// Whether the grid is drawn behind the diagram.
    bool gridVisible() const;
    /// Draws the grid or hides it.
    void setGridVisible(bool on);
    /// Whether dragged blocks snap to the grid.
    bool gridSnap() const;
    /// Makes dragged blocks snap to the grid, or move freely.
    void setGridSnap(bool on);
    /// The grid's spacing in scene units.
    qreal gridStep() const;
    /// Sets the grid's spacing; values that are not positive and finite are ignored.
    void setGridStep(qreal step);
    /// The grid point nearest to point.
    QPointF snapToGrid(const QPointF& point) const;
    /// True while the user drags blocks with the mouse.
    bool isDraggingBlocks() const;
    /// The current zoom factor; 1 shows the scene at its own size.
    qreal zoom() const;
    /// Zooms to factor, kept between 0.1 and 8.
    void setZoom(qreal factor);
    /// Zooms and scrolls so that the whole diagram shows, at most at its own size.
    void fitDiagram();

    /// Called for every bus that enters the view, drawn by the user or added; returns the bus
    /// to use (the same by default).
    virtual BlockBusItem* loadBus(BlockBusItem* bus);
    /// Called on Ctrl+V with the blocks copied by Ctrl+C that still exist and the scene point
    /// under the cursor; subclasses make the copies. Does nothing by default.
    virtual void copyBlocks(QList<BlockItem*> blocks, QPointF scenePoint);

signals:
// The signal shares its name with QWidget's event handler actionEvent(QActionEvent*), which the
// view does not use; hiding it is intended.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    /// Reports an edit made by the user, with the items it concerns.
    void actionEvent(BlockItemBase::Action action, QList<QGraphicsItem*> items);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

protected:
    /// Starts a drag of blocks, a bus from a pin, a move of a bus point or a pan.
    void mousePressEvent(QMouseEvent* event) override;
    /// Follows the drag that the press started.
    void mouseMoveEvent(QMouseEvent* event) override;
    /// Ends the drag and reports the edit it made.
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// Adds a bend to a bus, or removes the bend under the cursor.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// Deletes the selection, gives up a bus being drawn, copies and pastes blocks, undoes,
    /// redoes and fits the diagram.
    void keyPressEvent(QKeyEvent* event) override;
    /// With Ctrl, zooms around the cursor; otherwise scrolls.
    void wheelEvent(QWheelEvent* event) override;
    /// Draws the grid.
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    /// Keeps the overview in its corner.
    void resizeEvent(QResizeEvent* event) override;
    /// Centres the diagram the first time the view shows.
    void showEvent(QShowEvent* event) override;
    /// Redraws the overview's frame of the shown part as the view scrolls.
    void scrollContentsBy(int dx, int dy) override;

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
    QList<QGraphicsItem*> withAttachedBuses(const QList<QGraphicsItem*>& items) const;
    void recordMove();
    void recordBusChange(const QString& text);
    void growSceneRect();
    void placeMiniMap();
    void removeUserSelection();
    void copySelection();
    void pasteCopied();

    std::unique_ptr<BlockViewPrivate> d;
};
