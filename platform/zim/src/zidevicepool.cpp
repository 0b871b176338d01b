/*
 * Keeps a process-wide set of device pointers behind a mutex and mirrors its size in the "devices"
 * property.
 */
#include "zim/zidevicepool.h"

ZiDevicePool::ZiDevicePool()
    : ZiObject("devicePool", true)
{
    ziDeclareClass("ZiDevicePool", nullptr);
    setProperty("devices", 0);
}

ZiDevicePool* ZiDevicePool::instance()
{
    // Lives for the whole process: devices with static storage may outlive other statics.
    static auto* pool = new ZiDevicePool;
    return pool;
}

void ZiDevicePool::add(ZiIODevice* device)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_devices.insert(device);
    // Set while the lock is held, so two concurrent changes can't leave the older count in the
    // property.
    setProperty("devices", static_cast<int>(m_devices.size()));
}

void ZiDevicePool::remove(ZiIODevice* device)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_devices.erase(device);
    setProperty("devices", static_cast<int>(m_devices.size()));
}

int ZiDevicePool::count() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_devices.size());
}
