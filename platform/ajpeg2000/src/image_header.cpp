#include "image_header.h"

#include <cstring>

#include "ajpeg2000.h"

namespace ajpeg2000 {
namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kSocSiz[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr uint32_t kBoxJp2c = 0x6A703263;  // 'jp2c'
// Lsiz covers 38 fixed bytes plus 3 per component; the marker itself (2 bytes) comes before it.
constexpr size_t kSizFixedLength = 38;
constexpr uint32_t kMaxPrecision = 31;  // OpenJPEG decodes up to 31 bits per sample

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t read64(const uint8_t* p)
{
    return (uint64_t(read32(p)) << 32) | read32(p + 4);
}

bool startsWith(const uint8_t* data, size_t size, const uint8_t* prefix, size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

/// Finds the contiguous code stream box of a JP2 file; its contents start at `offset`.
int findCodestream(const uint8_t* data, size_t size, size_t& offset)
{
    size_t position = 0;
    while (position < size) {
        if (size - position < 8)
            return AJ2K_ERR_HEADER;
        uint64_t boxLength = read32(data + position);
        const uint32_t type = read32(data + position + 4);
        size_t headerLength = 8;
        if (boxLength == 1) {
            if (size - position < 16)
                return AJ2K_ERR_HEADER;
            boxLength = read64(data + position + 8);
            headerLength = 16;
        } else if (boxLength == 0) {
            boxLength = size - position;  // the last box runs to the end of the file
        }
        if (boxLength < headerLength)
            return AJ2K_ERR_HEADER;
        if (type == kBoxJp2c) {
            offset = position + headerLength;
            return AJ2K_OK;
        }
        if (boxLength > size - position)
            return AJ2K_ERR_HEADER;
        position += static_cast<size_t>(boxLength);
    }
    return AJ2K_ERR_HEADER;
}

uint64_t ceilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

int readSiz(const uint8_t* data, size_t size, ImageHeader& header)
{
    if (!startsWith(data, size, kSocSiz, sizeof kSocSiz))
        return AJ2K_ERR_HEADER;
    const uint8_t* siz = data + 4;  // Lsiz
    const size_t available = size - 4;
    if (available < kSizFixedLength)
        return AJ2K_ERR_HEADER;
    const uint16_t length = read16(siz);
    const uint32_t x1 = read32(siz + 4);
    const uint32_t y1 = read32(siz + 8);
    const uint32_t x0 = read32(siz + 12);
    const uint32_t y0 = read32(siz + 16);
    const uint32_t tileWidth = read32(siz + 20);
    const uint32_t tileHeight = read32(siz + 24);
    const uint32_t tileX0 = read32(siz + 28);
    const uint32_t tileY0 = read32(siz + 32);
    const uint16_t components = read16(siz + 36);

    if (components == 0 || length != kSizFixedLength + 3u * components || available < length)
        return AJ2K_ERR_HEADER;
    if (x1 <= x0 || y1 <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0)
        return AJ2K_ERR_HEADER;
    if (uint64_t(tileX0) + tileWidth <= x0 || uint64_t(tileY0) + tileHeight <= y0)
        return AJ2K_ERR_HEADER;
    for (uint32_t c = 0; c < components; ++c) {
        const uint8_t* component = siz + kSizFixedLength + 3 * c;
        if (component[1] == 0 || component[2] == 0)
            return AJ2K_ERR_HEADER;
        if ((component[0] & 0x7Fu) + 1u > kMaxPrecision)
            return AJ2K_ERR_UNSUPPORTED;
    }

    header.width = x1 - x0;
    header.height = y1 - y0;
    header.components = components;
    header.firstPrecision = (siz[kSizFixedLength] & 0x7Fu) + 1u;
    header.tiles = ceilDiv(x1 - tileX0, tileWidth) * ceilDiv(y1 - tileY0, tileHeight);

    if (header.width > AJ2K_MAX_DIMENSION || header.height > AJ2K_MAX_DIMENSION ||
        uint64_t(header.width) * header.height > AJ2K_MAX_PIXELS || components > AJ2K_MAX_COMPONENTS ||
        header.tiles > AJ2K_MAX_TILES)
        return AJ2K_ERR_LIMIT;
    return AJ2K_OK;
}

}  // namespace

int readImageHeader(const uint8_t* data, size_t size, int flags, ImageHeader& header)
{
    if (!data || size == 0)
        return AJ2K_ERR_ARGUMENT;
    InputKind kind;
    switch (flags) {
    case AJ2K_INPUT_DETECT:
        if (startsWith(data, size, kJp2Signature, sizeof kJp2Signature))
            kind = InputKind::JP2;
        else if (startsWith(data, size, kSocSiz, 2))
            kind = InputKind::J2K;
        else
            return AJ2K_ERR_FORMAT;
        break;
    case AJ2K_INPUT_J2K:
        kind = InputKind::J2K;
        break;
    case AJ2K_INPUT_JP2:
        if (!startsWith(data, size, kJp2Signature, sizeof kJp2Signature))
            return AJ2K_ERR_FORMAT;
        kind = InputKind::JP2;
        break;
    default:
        return AJ2K_ERR_ARGUMENT;
    }

    size_t codestream = 0;
    if (kind == InputKind::JP2) {
        const int status = findCodestream(data, size, codestream);
        if (status != AJ2K_OK)
            return status;
    }
    header = ImageHeader{};
    header.kind = kind;
    return readSiz(data + codestream, size - codestream, header);
}

}  // namespace ajpeg2000
