#pragma once

#include "zim/zim_export.h"

#include "zim/zibytearray.h"
#include "zim/ziobject.h"

#include <memory>

class ZiIODevicePrivate;

/// The base of the core library's devices: an open mode, a path, and a write operation.
/// Raises "closed" when it is closed.
class ZIM_EXPORT ZiIODevice : public ZiObject {
public:
    /// The values are part of the registry of enum names and of stored configurations.
    enum DeviceMode { NotOpen = 0, ReadOnly = 1, WriteOnly = 2, ReadWrite = 3 };

    /// A closed device; service devices are the ones the library creates for itself.
    explicit ZiIODevice(const ZiString& name = ZiString(), bool service = false);
    ~ZiIODevice() override;

    /// True unless the mode is NotOpen.
    bool isOpen() const;
    /// The DeviceMode the device is open in.
    int mode() const;
    /// The device's path, its property "path".
    ZiString path() const { return property("path").toString(); }
    /// Sets the device's path; it applies at the next open().
    void setPath(const ZiString& path) { setProperty("path", path); }

    /// Opens the device in 'mode' (DeviceMode); false when it cannot be opened.
    virtual bool open(int mode);
    /// Closes the device and raises "closed" when it was open.
    virtual void close();
    /// Writes the bytes; returns how many were written, or -1 on failure.
    virtual int write(const void* data, int size);
    /// Writes the bytes of an array.
    int write(const ZiByteArray& bytes) { return write(bytes.data(), bytes.size()); }
    /// Reads at most 'size' bytes; returns how many were read, 0 at the end, or -1 on failure.
    virtual int read(void* data, int size);

    /// Bytes the device has read so far, raised through "threadedReadEvent" or returned.
    long long bytesRead() const;
    /// Bytes written into the device so far.
    long long bytesWritten() const;
    /// The last failure to open the device or of the open device, as the operating system
    /// tells it ("cannot open /dev/ttyUSB0: No such file or directory"); it stays after the
    /// device recovers. Empty before any. Safe from any thread.
    ZiString errorText() const;
    /// True while the device has reached what it reads from or writes to: the file or port is
    /// open, the peer connected, the server port listened on.
    bool isReady() const;

protected:
    /// Sets the mode a derived device is open in.
    void setMode(int mode);
    /// Counts bytes a derived device read.
    void countRead(long long bytes);
    /// Counts bytes written into a derived device.
    void countWritten(long long bytes);
    /// Keeps the text of a failure; see errorText().
    void setErrorText(const ZiString& text);
    /// Tells whether a derived device has reached its file, port or peer; see isReady().
    void setReady(bool ready);
    /// Sets NotOpen and returns the mode it replaced, in one step.
    int takeMode();

private:
    std::unique_ptr<ZiIODevicePrivate> d;
};
