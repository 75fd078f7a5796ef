#pragma once

// Big-endian reads of the fixed-size fields of JPEG 2000 marker segments and JP2 boxes. Callers check
// the length first.

#include <cstdint>

namespace ajpeg2000 {

inline uint16_t readBig16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t readBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint64_t readBig64(const uint8_t* p)
{
    return (uint64_t(readBig32(p)) << 32) | readBig32(p + 4);
}

/// Reads `bytes` (1 to 8) bytes as one unsigned value.
inline uint64_t readBigN(const uint8_t* p, uint32_t bytes)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

}  // namespace ajpeg2000
