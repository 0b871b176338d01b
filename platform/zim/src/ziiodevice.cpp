#include "zim/ziiodevice.h"

#include <atomic>

class ZiIODevicePrivate {
public:
    // Devices with threads of their own read and change it from more than one thread.
    std::atomic<int> mode { ZiIODevice::NotOpen };
};

ZiIODevice::ZiIODevice(const ZiString& name, bool service)
    : ZiObject(name, service)
    , d(std::make_unique<ZiIODevicePrivate>())
{
    ziDeclareClass("ZiIODevice", [](ZiMetaClass& c) { c.event("closed", "void", {}); });
    setProperty("path", ZiString());
}

ZiIODevice::~ZiIODevice() = default;

bool ZiIODevice::isOpen() const { return d->mode != NotOpen; }

int ZiIODevice::mode() const { return d->mode; }

void ZiIODevice::setMode(int mode) { d->mode = mode; }

int ZiIODevice::takeMode() { return d->mode.exchange(NotOpen); }

bool ZiIODevice::open(int mode)
{
    setMode(mode & ReadWrite);
    return isOpen();
}

void ZiIODevice::close()
{
    // Closed once, even when two threads close the device at the same moment.
    if (takeMode() == NotOpen)
        return;
    raise("closed");
}

int ZiIODevice::write(const void*, int) { return -1; }

int ZiIODevice::read(void*, int) { return -1; }
