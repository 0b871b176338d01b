#include "zim/ziiodevice.h"

#include <atomic>
#include <mutex>

class ZiIODevicePrivate {
public:
    // Devices with threads of their own read and change it from more than one thread.
    std::atomic<int> mode { ZiIODevice::NotOpen };
    std::atomic<long long> bytesRead { 0 };
    std::atomic<long long> bytesWritten { 0 };
    std::atomic<bool> ready { false };
    mutable std::mutex errorMutex;
    ZiString errorText;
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
    setReady(false);
    if (takeMode() == NotOpen)
        return;
    raise("closed");
}

int ZiIODevice::write(const void*, int) { return -1; }

int ZiIODevice::read(void*, int) { return -1; }

long long ZiIODevice::bytesRead() const { return d->bytesRead.load(std::memory_order_relaxed); }

long long ZiIODevice::bytesWritten() const
{
    return d->bytesWritten.load(std::memory_order_relaxed);
}

ZiString ZiIODevice::errorText() const
{
    std::lock_guard<std::mutex> guard(d->errorMutex);
    return d->errorText;
}

bool ZiIODevice::isReady() const { return d->ready.load(); }

void ZiIODevice::countRead(long long bytes)
{
    if (bytes > 0)
        d->bytesRead.fetch_add(bytes, std::memory_order_relaxed);
}

void ZiIODevice::countWritten(long long bytes)
{
    if (bytes > 0)
        d->bytesWritten.fetch_add(bytes, std::memory_order_relaxed);
}

void ZiIODevice::setErrorText(const ZiString& text)
{
    std::lock_guard<std::mutex> guard(d->errorMutex);
    d->errorText = text;
}

void ZiIODevice::setReady(bool ready) { d->ready.store(ready); }
