#pragma once

#include <string>

// Appends one byte in the escaped form that ZiByteArray::fromString reads back: \\ \n \r \t \0,
// printable ASCII as it is, any other byte as \xHH.
inline void ziAppendEscapedByte(std::string& text, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    switch (byte) {
    case '\\':
        text += "\\\\";
        break;
    case '\n':
        text += "\\n";
        break;
    case '\r':
        text += "\\r";
        break;
    case '\t':
        text += "\\t";
        break;
    case 0:
        text += "\\0";
        break;
    default:
        if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
    }
}
