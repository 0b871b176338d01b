#pragma once

#include "zim/zim_export.h"

#include "zim/ziiodevice.h"
#include <memory>

class ZiFilePrivate;

/// A file, opened at construction in the given mode. Opening for writing creates the file.
class ZIM_EXPORT ZiFile : public ZiIODevice {
public:
    /// The file at 'path', opened in 'mode' (ZiIODevice::DeviceMode).
    ZiFile(const ZiString& path, int mode);
    ~ZiFile() override;

    /// True when something exists at 'path'.
    static bool isExists(const ZiString& path);

    /// Opens the file again in 'mode'; false when it cannot be opened.
    bool open(int mode) override;
    /// Closes the file.
    void close() override;
    int write(const void* data, int size) override;
    int read(void* data, int size) override;
    /// Writes the bytes of an array.
    using ZiIODevice::write;

    /// Reads from the current position to the end; with 'keepPosition' the position is
    /// restored afterwards.
    ZiByteArray readAll(bool keepPosition = false);
    /// Closes the file, then deletes it from disk.
    bool remove();

private:
    std::unique_ptr<ZiFilePrivate> d;
};
