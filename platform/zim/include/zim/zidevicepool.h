#pragma once

#include "zim/zim_export.h"

#include "zim/ziobject.h"

#include <memory>

class ZiDevicePoolPrivate;

class ZiIODevice;

// The container of the devices that the library runs for itself; a service object.
class ZIM_EXPORT ZiDevicePool : public ZiObject {
public:
    static ZiDevicePool* instance();
    ~ZiDevicePool() override;

    void add(ZiIODevice* device);
    void remove(ZiIODevice* device);
    int count() const;

private:
    ZiDevicePool();

    std::unique_ptr<ZiDevicePoolPrivate> d;
};
