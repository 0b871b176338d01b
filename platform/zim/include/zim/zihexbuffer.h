#pragma once

#include "zim/zim_export.h"

#include <cstddef>

/// Manipulator that makes ZiCout write a block of bytes in hexadecimal, "00 1f a0".
struct ZIM_EXPORT ZiHexBuffer {
    /// Shows 'size' bytes from 'data', which must outlive the item.
    ZiHexBuffer(const void* data, std::size_t size)
        : data(static_cast<const unsigned char*>(data))
        , size(size)
    {
    }
    /// The bytes shown.
    const unsigned char* data;
    /// The number of bytes shown.
    std::size_t size;
};
