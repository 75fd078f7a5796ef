/*
 * Hashes the visible bytes of a decoded frame's Y, U and V planes. Each plane is copied row by
 * row, taking `width` bytes from each line, so line padding never reaches md5Hex. Both functions
 * map a frame that is not yet mapped before reading it and unmap it afterwards, so a caller's
 * mapping is left as it was.
 */
#include "common/frame_hashes.h"

#include <vector>

#include "common/test_support.h"

namespace tarn::test {
namespace {

std::string hashPlane(const uchar* bits, int bytesPerLine, int width, int height)
{
    // Only `width` bytes are taken from each row: a 4x2 plane with 8 bytes per line contributes 8
    // bytes, the first 4 of each row.
    std::vector<uint8_t> visible;
    for (int row = 0; row < height; ++row)
        visible.insert(visible.end(), bits + row * bytesPerLine, bits + row * bytesPerLine + width);
    return md5Hex(visible.data(), visible.size());
}

}  // namespace

std::array<std::string, 3> planeHashes(const VideoFrame& frame)
{
    // Recorded before mapping, so that only a mapping made here is undone.
    const bool wasMapped = frame.isMapped();
    if (!wasMapped && !frame.map())
        return {};
    std::array<std::string, 3> hashes = {
        hashPlane(frame.bitsY(), frame.bytesPerLineY(), frame.widthY(), frame.heightY()),
        hashPlane(frame.bitsU(), frame.bytesPerLineU(), frame.widthU(), frame.heightU()),
        hashPlane(frame.bitsV(), frame.bytesPerLineV(), frame.widthV(), frame.heightV()),
    };
    if (!wasMapped)
        frame.unmap();
    return hashes;
}

std::string framemd5Of(const VideoFrame& frame)
{
    const bool wasMapped = frame.isMapped();
    if (!wasMapped && !frame.map())
        return {};
    std::vector<uint8_t> visible;
    // The same row copy as hashPlane, but all three planes go into one buffer, so there is a
    // single digest over Y, then U, then V.
    const auto append = [&visible](const uchar* bits, int bytesPerLine, int width, int height) {
        for (int row = 0; row < height; ++row)
            visible.insert(visible.end(), bits + row * bytesPerLine, bits + row * bytesPerLine + width);
    };
    append(frame.bitsY(), frame.bytesPerLineY(), frame.widthY(), frame.heightY());
    append(frame.bitsU(), frame.bytesPerLineU(), frame.widthU(), frame.heightU());
    append(frame.bitsV(), frame.bytesPerLineV(), frame.widthV(), frame.heightV());
    if (!wasMapped)
        frame.unmap();
    return md5Hex(visible.data(), visible.size());
}

}  // namespace tarn::test
