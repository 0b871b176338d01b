// ZiConnection::splitFullPathWithMode on any text: both outputs are always set, and a split
// that succeeds names a device path that is not empty.
#include <zim/ziconnection.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZiString fullPath(reinterpret_cast<const char*>(data), size);
    ZiString path = "unset";
    auto mode = static_cast<ZiIODevice::DeviceMode>(-1);
    const bool split = ZiConnection::splitFullPathWithMode(fullPath, &path, &mode);
    if (split && path.isEmpty())
        std::abort();
    if (mode != ZiIODevice::ReadOnly && mode != ZiIODevice::WriteOnly
        && mode != ZiIODevice::ReadWrite)
        std::abort();
    ZiConnection::splitFullPathWithMode(fullPath, nullptr, nullptr);
    return 0;
}
