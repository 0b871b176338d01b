#pragma once

#include "zim/zim_export.h"

#include <cstddef>

// Manipulator that makes ZiCout write a block of bytes in hexadecimal, "00 1f a0".
struct ZIM_EXPORT ZiHexBuffer {
    ZiHexBuffer(const void* data, std::size_t size)
        : data(static_cast<const unsigned char*>(data))
        , size(size)
    {
    }
    const unsigned char* data;
    std::size_t size;
};
