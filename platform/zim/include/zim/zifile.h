#pragma once

#include "zim/zim_export.h"

#include "zim/ziiodevice.h"
#include <memory>

class ZiFilePrivate;

// A file, opened at construction in the given mode. Opening for writing creates the file.
class ZIM_EXPORT ZiFile : public ZiIODevice {
public:
    ZiFile(const ZiString& path, int mode);
    ~ZiFile() override;

    static bool isExists(const ZiString& path);

    bool open(int mode) override;
    void close() override;
    int write(const void* data, int size) override;
    int read(void* data, int size) override;
    using ZiIODevice::write;

    // Reads from the current position to the end; with 'keepPosition' the position is
    // restored afterwards.
    ZiByteArray readAll(bool keepPosition = false);
    // Closes the file, then deletes it from disk.
    bool remove();

private:
    std::unique_ptr<ZiFilePrivate> d;
};
