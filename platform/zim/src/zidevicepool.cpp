/*
 * Keeps a process-wide set of device pointers behind a mutex and mirrors its size in the "devices"
 * property. The property is set while the lock is held, so its values follow the order of the
 * changes.
 */
#include "zidevicepool.h"

#include <mutex>
#include <unordered_set>

class ZiDevicePoolPrivate {
public:
    mutable std::mutex mutex;
    // Plain pointers that are never deleted here; adding a device twice still counts as one.
    std::unordered_set<ZiIODevice*> devices;
};

ZiDevicePool::ZiDevicePool()
    : ZiObject("devicePool", true)
    , d(std::make_unique<ZiDevicePoolPrivate>())
{
    ziDeclareClass("ZiDevicePool", nullptr);
    setProperty("devices", 0);
}

// Defined here because unique_ptr needs the complete private class to delete it.
ZiDevicePool::~ZiDevicePool() = default;

ZiDevicePool* ZiDevicePool::instance()
{
    // Lives for the whole process: devices with static storage may outlive other statics.
    static auto* pool = new ZiDevicePool;
    return pool;
}

void ZiDevicePool::add(ZiIODevice* device)
{
    std::lock_guard<std::mutex> guard(d->mutex);
    d->devices.insert(device);
    setProperty("devices", static_cast<int>(d->devices.size()));
}

void ZiDevicePool::remove(ZiIODevice* device)
{
    std::lock_guard<std::mutex> guard(d->mutex);
    d->devices.erase(device);
    setProperty("devices", static_cast<int>(d->devices.size()));
}

int ZiDevicePool::count() const
{
    std::lock_guard<std::mutex> guard(d->mutex);
    return static_cast<int>(d->devices.size());
}
