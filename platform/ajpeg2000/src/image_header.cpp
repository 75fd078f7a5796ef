/*
 * Identifies the input as a JP2 file or a bare code stream, then parses its headers in a fixed
 * order: the JP2 boxes (JP2 only), then the code stream header inside the box they locate, then
 * the channel plan. The first failing step's status is returned at once. The palette is moved out
 * of the JP2 header last because planChannels is handed that header first.
 */
#include "image_header.h"

#include <cstring>
#include <utility>

#include "ajpeg2000.h"

namespace ajpeg2000 {
namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kSoc[2] = {0xFF, 0x4F};

bool startsWith(const uint8_t* data, size_t size, const uint8_t* prefix, size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

// In detect mode the JP2 signature is tested before kSoc. The J2K flag checks no bytes at all, and
// any other flag value is an argument error rather than a format error.
int detectKind(const uint8_t* data, size_t size, int flags, InputKind& kind)
{
    switch (flags) {
    case AJ2K_INPUT_DETECT:
        if (startsWith(data, size, kJp2Signature, sizeof kJp2Signature))
            kind = InputKind::JP2;
        else if (startsWith(data, size, kSoc, sizeof kSoc))
            kind = InputKind::J2K;
        else
            return AJ2K_ERR_FORMAT;
        return AJ2K_OK;
    case AJ2K_INPUT_J2K:
        kind = InputKind::J2K;
        return AJ2K_OK;
    case AJ2K_INPUT_JP2:
        if (!startsWith(data, size, kJp2Signature, sizeof kJp2Signature))
            return AJ2K_ERR_FORMAT;
        kind = InputKind::JP2;
        return AJ2K_OK;
    default:
        return AJ2K_ERR_ARGUMENT;
    }
}

}  // namespace

int readImageHeader(const uint8_t* data, size_t size, int flags, ImageHeader& header)
{
    if (!data || size == 0)
        return AJ2K_ERR_ARGUMENT;
    // Starting from defaults keeps nothing from an earlier call.
    header = ImageHeader{};
    int status = detectKind(data, size, flags, header.kind);
    if (status != AJ2K_OK)
        return status;

    Jp2Header jp2;
    const uint8_t* codestream = data;
    size_t codestreamSize = size;
    if (header.kind == InputKind::JP2) {
        status = readJp2Header(data, size, jp2);
        if (status != AJ2K_OK)
            return status;
        codestream = data + jp2.codestreamOffset;
        codestreamSize = jp2.codestreamSize;
    }
    status = readCodestreamHeader(codestream, codestreamSize, header.codestream);
    if (status != AJ2K_OK)
        return status;
    // Only JP2 input has palette, mapping and definition boxes, so a bare code stream passes null.
    status = planChannels(header.codestream, header.kind == InputKind::JP2 ? &jp2 : nullptr, header.plan);
    if (status != AJ2K_OK)
        return status;
    header.palette = std::move(jp2.palette);
    return AJ2K_OK;
}

}  // namespace ajpeg2000
