#include "zim/zibytearray.h"

ZiByteArray::ZiByteArray(const void* data, std::size_t size) { append(data, size); }

ZiByteArray::ZiByteArray(std::initializer_list<std::uint8_t> bytes)
    : m_bytes(bytes)
{
}

ZiByteArray ZiByteArray::fromString(const ZiString& text)
{
    return ZiByteArray(text.data(), text.size());
}

ZiString ZiByteArray::toString() const
{
    return ZiString(reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size());
}

void ZiByteArray::append(const void* data, std::size_t size)
{
    if (!data || !size)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}
