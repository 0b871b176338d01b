#include "jov_blockview/block_item_base.h"

#include "jov_blockview/block_view.h"

#include <QGraphicsScene>

namespace {
quint64 nextInsertionOrder = 0;
}

BlockItemBase::BlockItemBase(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

BlockView* BlockItemBase::blockView() const
{
    if (!scene())
        return nullptr;
    for (QGraphicsView* view : scene()->views())
        if (auto* blockView = qobject_cast<BlockView*>(view))
            return blockView;
    return nullptr;
}

QVariant BlockItemBase::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene*>())
        m_insertionOrder = ++nextInsertionOrder;
    return QGraphicsObject::itemChange(change, value);
}
