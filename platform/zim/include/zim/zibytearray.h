#pragma once

#include "zim/zim_export.h"

#include "zim/zistring.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

/// Raw bytes.
class ZIM_EXPORT ZiByteArray {
public:
    ZiByteArray() = default;
    /// Copies 'size' bytes from 'data'.
    ZiByteArray(const void* data, std::size_t size);
    /// The given bytes, in order.
    ZiByteArray(std::initializer_list<std::uint8_t> bytes);

    /// The bytes of a text in which a backslash starts an escape, so that headers, footers and
    /// sender data can hold any byte:
    /// @verbatim
    ///     \\  a backslash        \n  line feed (10)      \r  carriage return (13)
    ///     \t  tab (9)            \0  NUL (0)            \xHH the byte of two hex digits
    /// @endverbatim
    /// A backslash that starts none of these stands for itself (`"\q"` gives the two bytes `\` and
    /// `q`; `"\x4"` gives `\`, `x` and `4`), as does a backslash at the end of the text.
    static ZiByteArray fromString(const ZiString& text);
    /// The text that fromString() turns back into these bytes: printable ASCII stays as it is
    /// except the backslash; every other byte is escaped, so the text is plain ASCII.
    ZiString toEscapedString() const;
    /// The bytes as they stand, as text.
    ZiString toString() const;

    /// The bytes; valid until the array changes.
    const std::uint8_t* data() const { return m_bytes.data(); }
    /// The bytes, for writing in place.
    std::uint8_t* data() { return m_bytes.data(); }
    /// The number of bytes.
    int size() const { return static_cast<int>(m_bytes.size()); }
    /// True when it holds no bytes.
    bool isEmpty() const { return m_bytes.empty(); }
    /// Drops every byte.
    void clear() { m_bytes.clear(); }
    /// Grows with zero bytes or shrinks to 'size' bytes.
    void resize(std::size_t size) { m_bytes.resize(size); }
    /// Appends 'size' bytes from 'data'.
    void append(const void* data, std::size_t size);
    /// Appends one byte.
    void append(std::uint8_t byte) { m_bytes.push_back(byte); }
    /// Appends the bytes of 'other'.
    void append(const ZiByteArray& other) { append(other.data(), other.m_bytes.size()); }
    /// The byte at 'i', which must be below size().
    std::uint8_t operator[](std::size_t i) const { return m_bytes[i]; }

    /// True when both hold the same bytes.
    bool operator==(const ZiByteArray& other) const { return m_bytes == other.m_bytes; }
    /// True when the bytes differ.
    bool operator!=(const ZiByteArray& other) const { return m_bytes != other.m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
