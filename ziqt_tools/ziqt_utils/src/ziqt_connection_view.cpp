/*
 * Builds the blocks of a connection diagram and finds a free place for each. The add methods make
 * an item, store its properties through addRenamedProperty(), which refreshes its texts after each
 * one, let placeBlock() move it, and only then hand it to the view. That order matters:
 * allByType() reads the view's own blocks, so the new one is not yet among those it must avoid.
 */
#include "ziqt_connection_view.h"

#include "ziqt_device_item.h"
#include "ziqt_filter_item.h"
#include "ziqt_sender_item.h"
#include "ziqt_utils/q2zistring.h"

#include <jov_blockview/block_bus_item.h>
#include <zim/ziconnection.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double defaultDisconnectTimeout = 3.0;
constexpr int busWidth = 2;

// Whether moving 'item' straight down can ever make it overlap 'other'.
bool sharesColumn(const QRectF& item, const QRectF& other)
{
    // The comparison is strict, so blocks that only touch do not count: x ranges 0 to 200 and 200
    // to 400 give 200 < 200, which is false.
    return !item.isEmpty() && !other.isEmpty()
        && qMax(item.left(), other.left()) < qMin(item.right(), other.right());
}

// The blocks' own rename() is not virtual: each kind renames itself.
void renameBlock(BlockItem* item)
{
    if (auto* device = qobject_cast<DeviceItem*>(item))
        device->rename();
    else if (auto* filter = qobject_cast<FilterItem*>(item))
        filter->rename();
    else if (auto* sender = qobject_cast<SenderItem*>(item))
        sender->rename();
}
}

ConnectionView::ConnectionView(QWidget* parent)
    : BlockView(parent)
{
}

QSize ConnectionView::sizeHint() const { return QSize(800, 600); }

BlockBusItem* ConnectionView::loadBus(BlockBusItem* bus)
{
    bus->setAttribute(busWidth);
    return bus;
}

void ConnectionView::addRenamedProperty(BlockItem* item, const QString& name, const QVariant& value)
{
    item->addProperty(PropertyStorage::Property(name, QString(), value, 0));
    renameBlock(item);
}

DeviceItem* ConnectionView::addDevice(const QString& name, const QString& fullPath)
{
    // The full path is ignored in this case, even when it differs from the one already stored.
    if (DeviceItem* existing = findDevice(name))
        return existing;
    auto* device = new DeviceItem;
    ZiString path;
    ZiIODevice::DeviceMode mode = ZiIODevice::ReadWrite;
    ZiConnection::splitFullPathWithMode(Q2ZiString(fullPath), &path, &mode);
    device->setPos(0, 0);
    addRenamedProperty(device, QStringLiteral("name"), name);
    addRenamedProperty(device, QStringLiteral("device"), QString::fromLocal8Bit(path.data()));
    // Stored as a plain int, because DeviceItem tests its bits to choose the pins.
    addRenamedProperty(device, QStringLiteral("mode"), int(mode));
    addRenamedProperty(device, QStringLiteral("disconnectTimeout"), defaultDisconnectTimeout);
    placeBlock(device, allByType(1));
    addItem(device);
    return device;
}

FilterItem* ConnectionView::addFilter(const QString& name)
{
    auto* filter = new FilterItem;
    addRenamedProperty(filter, QStringLiteral("disconnectTimeout"), defaultDisconnectTimeout);
    addRenamedProperty(filter, QStringLiteral("name"), name);
    placeBlock(filter, allByType(2));
    addItem(filter);
    return filter;
}

SenderItem* ConnectionView::addSender(const QString& name)
{
    auto* sender = new SenderItem;
    addRenamedProperty(sender, QStringLiteral("name"), name);
    placeBlock(sender, allByType(3));
    addItem(sender);
    return sender;
}

// Names are compared exactly, and the first match in the order of blocks() wins; null means there
// is none.
DeviceItem* ConnectionView::findDevice(const QString& name) const
{
    // Only a real device: a block that merely says "__type" 1 is not one.
    for (BlockItem* block : blocks())
        if (block->propertyByName(QStringLiteral("name")).value == QVariant(name)
            && block->propertyByName(QStringLiteral("__type")).value.toInt() == 1)
            if (auto* device = qobject_cast<DeviceItem*>(block))
                return device;
    return nullptr;
}

QList<BlockItem*> ConnectionView::allByType(int type) const
{
    QList<BlockItem*> list;
    for (BlockItem* block : blocks())
        if (block->propertyByName(QStringLiteral("__type")).value.toInt() == type)
            list.append(block);
    return list;
}

void ConnectionView::placeBlock(BlockItem* item, QList<BlockItem*> others)
{
    if (others.isEmpty())
        return;
    // The same place as moving down one grid step at a time until nothing overlaps, but each
    // overlapping block is passed in one jump, and the others are visited once, top first.
    const QRectF start = item->sceneBoundingRect();
    QList<QRectF> inTheWay;
    for (BlockItem* other : qAsConst(others)) {
        const QRectF rect = other->sceneBoundingRect();
        if (sharesColumn(start, rect))
            inTheWay.append(rect);
    }
    // The early break below relies on this order: once one rectangle starts below the item, so do
    // all after it.
    std::sort(inTheWay.begin(), inTheWay.end(),
        [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    qreal drop = 0;
    for (const QRectF& rect : qAsConst(inTheWay)) {
        const QRectF placed = start.translated(0, drop);
        if (rect.top() >= placed.bottom())
            break; // this one and all later ones lie wholly below
        if (!placed.intersects(rect))
            continue; // wholly above, and so for good
        // With a grid step of 10, take an item at 0 to 80 and blocks at 0 to 80 and 100 to 180.
        // The first block gives 8 steps, so drop becomes 70 and the loop makes it 80; the second
        // gives 10 steps, so 170 and then 180. The jump stops one step short to leave the last
        // step to intersects(). The grid step must be above zero, or the loop would not end.
        const qreal steps = std::ceil((rect.bottom() - placed.top()) / gridStep());
        drop += qMax(qreal(0), steps - 1) * gridStep();
        while (start.translated(0, drop).intersects(rect))
            drop += gridStep();
    }
    // In that example the item ends at 200. The gap is added even when nothing was in the way.
    item->moveBy(0, drop + 2 * gridStep());
}
