#pragma once

#include "ziqt_utils/ziqt_utils_export.h"

#include <jov_blockview/block_view.h>

class DeviceItem;
class FilterItem;
class SenderItem;

// The diagram of a connection: devices, filters and senders, told apart by their "__type"
// (1, 2, 3). New blocks go into their kind's column, below the blocks already there.
class ZIQT_UTILS_TEST_EXPORT ConnectionView : public BlockView {
    Q_OBJECT
public:
    explicit ConnectionView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Every bus of the diagram is drawn two pixels wide.
    BlockBusItem* loadBus(BlockBusItem* bus) override;

    // A device named so already in the diagram is returned untouched. Otherwise a new one
    // takes its path and mode from the full path (ZiConnection's full path syntax).
    DeviceItem* addDevice(const QString& name, const QString& fullPath);
    // Filter and sender names need not be unique.
    FilterItem* addFilter(const QString& name);
    SenderItem* addSender(const QString& name);

    DeviceItem* findDevice(const QString& name) const;
    QList<BlockItem*> allByType(int type) const;
    // Moves the item down in grid steps until it overlaps none of 'others', and two steps
    // further; with no others it stays where it is.
    void placeBlock(BlockItem* item, QList<BlockItem*> others);

private:
    void addRenamedProperty(BlockItem* item, const QString& name, const QVariant& value);
};
