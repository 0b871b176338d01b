#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"

#include <memory>

class ZiDevicePoolPrivate;

class ZiIODevice;

/// The container of the devices that the library runs for itself; a service object.
class ZIM_TEST_EXPORT ZiDevicePool : public ZiObject {
public:
    /// The one pool of the process.
    static ZiDevicePool* instance();
    ~ZiDevicePool() override;

    /// Adds a device the library runs for itself.
    void add(ZiIODevice* device);
    /// Removes a device; nothing happens for one not in the pool.
    void remove(ZiIODevice* device);
    /// The number of devices in the pool.
    int count() const;

private:
    ZiDevicePool();

    std::unique_ptr<ZiDevicePoolPrivate> d;
};
