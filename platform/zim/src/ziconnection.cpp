#include "zim/ziconnection.h"

namespace {

// NotOpen for a word that names no mode.
ZiIODevice::DeviceMode modeFromWord(const ZiString& word)
{
    const ZiString w = word.toLower();
    if (w == "r" || w == "ro" || w == "read" || w == "readonly" || w == "1")
        return ZiIODevice::ReadOnly;
    if (w == "w" || w == "wo" || w == "write" || w == "writeonly" || w == "2")
        return ZiIODevice::WriteOnly;
    if (w == "rw" || w == "wr" || w == "readwrite" || w == "3")
        return ZiIODevice::ReadWrite;
    return ZiIODevice::NotOpen;
}

} // namespace

bool ZiConnection::splitFullPathWithMode(
    const ZiString& fullPath, ZiString* path, ZiIODevice::DeviceMode* mode)
{
    ZiString devicePath = fullPath;
    ZiIODevice::DeviceMode deviceMode = ZiIODevice::ReadWrite;
    const int bar = fullPath.findLast('|');
    if (bar >= 0) {
        const ZiIODevice::DeviceMode named = modeFromWord(fullPath.mid(bar + 1).trimmed());
        if (named != ZiIODevice::NotOpen) {
            devicePath = fullPath.left(bar);
            deviceMode = named;
        }
    }
    devicePath.trim();
    if (path)
        *path = devicePath;
    if (mode)
        *mode = deviceMode;
    return !devicePath.isEmpty();
}
