#include "zim/ziiodevice.h"

ZiIODevice::ZiIODevice(const ZiString& name, bool service)
    : ZiObject(name, service)
{
    ziDeclareClass("ZiIODevice", [](ZiMetaClass& c) { c.event("closed", "void", {}); });
    setProperty("path", ZiString());
}

ZiIODevice::~ZiIODevice() = default;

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
