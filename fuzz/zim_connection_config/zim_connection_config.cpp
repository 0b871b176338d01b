// ZiConnection::fromConfig on any text: no crash, and whatever it builds writes a text that
// reads back without errors into a connection writing the very same text. The bytes of the
// input also survive ZiByteArray's escaping.
#include <zim/ziconnection.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZiString text(reinterpret_cast<const char*>(data), size);
    ZiStringList errors;
    std::unique_ptr<ZiConnection> first(ZiConnection::fromConfig(text, &errors));
    if (!first)
        std::abort();
    const ZiString written = first->makeConfig();
    ZiStringList again;
    std::unique_ptr<ZiConnection> second(ZiConnection::fromConfig(written, &again));
    if (!again.isEmpty() || second->makeConfig() != written)
        std::abort();
    const ZiByteArray bytes(data, size);
    if (ZiByteArray::fromString(bytes.toEscapedString()) != bytes)
        std::abort();
    return 0;
}
