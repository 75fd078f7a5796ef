/*
 * Converts decoded frames to another pixel format through the plane-conversion helpers, and writes
 * frames as 24-bit top-down BMP files. dumpFrameToBitmap converts to BGR24 first when needed. It
 * then writes a 54-byte header, zero bytes up to the pixel offset, and every row at the view's row
 * length. Any failure gives an empty frame or false.
 */
#include <tarn/codec_diagnostics.h>

#include <array>
#include <fstream>
#include <limits>

#include "codecs/backends/decoded_frame_planes.h"
#include "codecs/backends/picture_conversion.h"

namespace tarncodecs {
namespace {

constexpr uint32_t kPixelOffset = 1078;  // 14 + 40 + 1024 zero bytes

// Writes value as four little-endian bytes, so 1078 (0x436) becomes 0x36, 0x04, 0, 0.
void putLE(std::array<char, 54>& header, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        header[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

DecodedFrame convertDecodedFrame(const DecodedFrame& frame, DecodedPixelFormat format)
{
    // Each side is capped at 65536.
    constexpr uint32_t kMaxSide = 1u << 16;
    const uint32_t width = frame.width();
    const uint32_t height = frame.height();
    tarn::planes::SwsSource source;
    // An invalid frame, a zero or oversized side, or a source the helpers cannot read all give an
    // empty DecodedFrame.
    if (!frame.isValid() || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        !_private::decodedSource(frame, source))
        return DecodedFrame();

    DecodedFrame converted(width, height, format);
    // YUV samples keep their levels (and so the frame's range); RGB has none of its own.
    converted.setColorRange(frame.colorRange());
    tarn::planes::SwsTarget target;
    tarn::planes::SwsCache scaler;
    // A new SwsCache is made on each call, so no conversion state carries over between frames.
    if (!_private::decodedTarget(converted, target) || !_private::convertPicture(scaler, source, target, 0))
        return DecodedFrame();
    return converted;
}

bool dumpFrameToBitmap(const DecodedFrame& frame, const std::string& path)
{
    DecodedFrame converted;
    const DecodedFrame* bgr = &frame;
    if (frame.pixelFormat() != PixelBGR24) {
        converted = convertDecodedFrame(frame, PixelBGR24);
        bgr = &converted;
    }
    tarn::planes::SwsSource picture;
    // This check also catches a conversion that failed and returned an empty frame.
    if (bgr->pixelFormat() != PixelBGR24 || !_private::decodedSource(*bgr, picture))
        return false;
    const tarn::planes::PlaneView& pixels = picture.planes[0];
    const uint64_t width = bgr->width();
    const uint64_t height = bgr->height();
    const uint64_t pixelBytes = static_cast<uint64_t>(pixels.rowBytes()) * height;
    // The BMP size field is 32 bits wide, so files whose pixel bytes plus 1078 would not fit are
    // refused.
    if (pixelBytes + kPixelOffset > std::numeric_limits<uint32_t>::max())
        return false;

    std::array<char, 54> header{};
    header[0] = 'B';
    header[1] = 'M';
    putLE(header, 2, static_cast<uint32_t>(pixelBytes + kPixelOffset));
    putLE(header, 10, kPixelOffset);
    putLE(header, 14, 40);
    putLE(header, 18, static_cast<uint32_t>(width));
    // A negative height marks the rows as top-down, so row 0, written first, is the top of the
    // picture.
    putLE(header, 22, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    // These zero bytes fill the gap between the 54-byte header and the pixel offset.
    const std::array<char, kPixelOffset - 54> zeros{};

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    // Writing stops at the first failed write.
    for (int row = 0; row < pixels.rows() && out; ++row)
        out.write(reinterpret_cast<const char*>(pixels.row(row)), static_cast<std::streamsize>(pixels.rowBytes()));
    const bool written = static_cast<bool>(out);
    out.close();
    // Success needs every write and the close to have worked.
    return written && !out.fail();
}

}  // namespace tarncodecs
