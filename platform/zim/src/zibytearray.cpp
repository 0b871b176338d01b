/*
 * Converts between raw bytes and text in two ways. fromString() resolves backslash escapes and
 * toEscapedString() writes them, while toString() hands the bytes over unchanged. Text that is no
 * valid escape is never refused: it goes into the array as it stands.
 */
#include "zim/zibytearray.h"

#include "ziescape.h"

ZiByteArray::ZiByteArray(const void* data, std::size_t size) { append(data, size); }

ZiByteArray::ZiByteArray(std::initializer_list<std::uint8_t> bytes)
    : m_bytes(bytes)
{
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of the escape at text[pos] (a backslash) and how many characters it takes, or 0.
int unescape(const ZiString& text, std::size_t pos, std::uint8_t* byte)
{
    // A backslash at the very end has nothing to escape and counts as an ordinary character.
    if (pos + 1 >= text.size())
        return 0;
    switch (text[pos + 1]) {
    case '\\':
        *byte = '\\';
        return 2;
    case 'n':
        *byte = '\n';
        return 2;
    case 'r':
        *byte = '\r';
        return 2;
    case 't':
        *byte = '\t';
        return 2;
    case '0':
        *byte = 0;
        return 2;
    case 'x': {
        // Both digits must be there: "\x41" gives 4 * 16 + 1 = 65, while "\x4" at the end of the
        // text is no escape.
        if (pos + 3 >= text.size())
            return 0;
        const int high = hexDigit(text[pos + 2]);
        const int low = hexDigit(text[pos + 3]);
        if (high < 0 || low < 0)
            return 0;
        *byte = static_cast<std::uint8_t>(high * 16 + low);
        return 4;
    }
    default:
        return 0;
    }
}

} // namespace

ZiByteArray ZiByteArray::fromString(const ZiString& text)
{
    ZiByteArray bytes;
    // An escape takes at least two characters for one byte, so the text's length is an upper bound
    // and the array does not grow again.
    bytes.m_bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint8_t byte = 0;
        const int taken = text[i] == '\\' ? unescape(text, i, &byte) : 0;
        if (taken) {
            bytes.append(byte);
            i += static_cast<std::size_t>(taken);
        } else {
            // An unknown escape such as "\q" ends up here: the backslash is stored as a byte, and
            // the q follows in the next round.
            bytes.append(static_cast<std::uint8_t>(text[i]));
            ++i;
        }
    }
    return bytes;
}

ZiString ZiByteArray::toEscapedString() const
{
    std::string text;
    text.reserve(m_bytes.size());
    for (const std::uint8_t b : m_bytes)
        ziAppendEscapedByte(text, b);
    return ZiString(text.data(), text.size());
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
