#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// Raw bytes.
class ZIM_EXPORT ZiByteArray {
public:
    ZiByteArray() = default;
    ZiByteArray(const void* data, std::size_t size);
    ZiByteArray(std::initializer_list<std::uint8_t> bytes);

    // The bytes of a text in which a backslash starts an escape, so that headers, footers and
    // sender data can hold any byte:
    //     \\  a backslash        \n  line feed (10)      \r  carriage return (13)
    //     \t  tab (9)            \0  NUL (0)            \xHH the byte of two hex digits
    // A backslash that starts none of these stands for itself ("\q" gives the two bytes \ and
    // q; "\x4" gives \, x and 4), as does a backslash at the end of the text.
    static ZiByteArray fromString(const ZiString& text);
    // The text that fromString() turns back into these bytes: printable ASCII stays as it is
    // except the backslash; every other byte is escaped, so the text is plain ASCII.
    ZiString toEscapedString() const;
    // The bytes as they stand, as text.
    ZiString toString() const;

    const std::uint8_t* data() const { return m_bytes.data(); }
    std::uint8_t* data() { return m_bytes.data(); }
    int size() const { return static_cast<int>(m_bytes.size()); }
    bool isEmpty() const { return m_bytes.empty(); }
    void clear() { m_bytes.clear(); }
    void resize(std::size_t size) { m_bytes.resize(size); }
    void append(const void* data, std::size_t size);
    void append(std::uint8_t byte) { m_bytes.push_back(byte); }
    void append(const ZiByteArray& other) { append(other.data(), other.m_bytes.size()); }
    std::uint8_t operator[](std::size_t i) const { return m_bytes[i]; }

    bool operator==(const ZiByteArray& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const ZiByteArray& other) const { return m_bytes != other.m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
