#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/ziobject.h"

#include <memory>

class ZiIODevicePrivate;

// The base of the core library's devices: an open mode, a path, and a write operation.
// Raises "closed" when it is closed.
class ZIM_EXPORT ZiIODevice : public ZiObject {
public:
    // The values are part of the registry of enum names and of stored configurations.
    enum DeviceMode { NotOpen = 0, ReadOnly = 1, WriteOnly = 2, ReadWrite = 3 };

    explicit ZiIODevice(const ZiString& name = ZiString(), bool service = false);
    ~ZiIODevice() override;

    bool isOpen() const;
    int mode() const;
    ZiString path() const { return property("path").toString(); }
    void setPath(const ZiString& path) { setProperty("path", path); }

    virtual bool open(int mode);
    virtual void close();
    // Writes the bytes; returns how many were written, or -1 on failure.
    virtual int write(const void* data, int size);
    int write(const ZiByteArray& bytes) { return write(bytes.data(), bytes.size()); }
    // Reads at most 'size' bytes; returns how many were read, 0 at the end, or -1 on failure.
    virtual int read(void* data, int size);

protected:
    void setMode(int mode);
    // Sets NotOpen and returns the mode it replaced, in one step.
    int takeMode();

private:
    std::unique_ptr<ZiIODevicePrivate> d;
};
