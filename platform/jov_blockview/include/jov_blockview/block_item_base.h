#pragma once

#include "jov_blockview/jov_blockview_export.h"

#include <QGraphicsObject>

#include <memory>

class BlockItemBasePrivate;
class BlockView;

/// The common base of everything a BlockView draws and edits: blocks, their pins and buses.
class JOV_BLOCKVIEW_EXPORT BlockItemBase : public QGraphicsObject {
    Q_OBJECT
public:
    /// The kind of user edit that BlockView::actionEvent reports.
    enum Action {
        BlockAdd, ///< blocks were pasted or created by the user
        BlockMove, ///< blocks were dragged to a new place
        BusAdd, ///< a bus was drawn from one pin to another
        BusChange, ///< bends of a bus were moved, added or its ends re-joined
        Remove, ///< items were deleted
    };
    Q_ENUM(Action)

    /// Makes an item, optionally the child of parent.
    explicit BlockItemBase(QGraphicsItem* parent = nullptr);
    ~BlockItemBase() override;

    /// The first BlockView that shows this item's scene, or null.
    BlockView* blockView() const;
    /// Rises each time the item enters a scene (except when an undone removal puts it back,
    /// where it keeps its place); BlockView lists its items in this order.
    quint64 insertionOrder() const;
    /// Every such item of the scene (of that type(), unless 0), in insertion order, without the
    /// cost of QGraphicsScene's sorting by stacking order.
    static QList<BlockItemBase*> itemsInScene(const QGraphicsScene* scene, int type = 0);

protected:
    /// Keeps the list of items in insertion order up to date as the item enters or leaves a scene.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class BlockViewCommand;
    void leaveScene();
    // Adds the item to the scene at the place in the scene's list that it had before.
    void reenterScene(QGraphicsScene* scene);

    std::unique_ptr<BlockItemBasePrivate> d;
};
