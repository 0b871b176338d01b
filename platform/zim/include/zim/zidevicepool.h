#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"

#include <mutex>
#include <unordered_set>

class ZiIODevice;

// The container of the devices that the library runs for itself; a service object.
class ZIM_EXPORT ZiDevicePool : public ZiObject {
public:
    static ZiDevicePool* instance();

    void add(ZiIODevice* device);
    void remove(ZiIODevice* device);
    int count() const;

private:
    ZiDevicePool();

    mutable std::mutex m_mutex;
    std::unordered_set<ZiIODevice*> m_devices;
};
