#include <tarn/codec_diagnostics.h>

#include <array>
#include <fstream>
#include <limits>

#include "codecs/backends/picture_conversion.h"

namespace tarncodecs {
namespace {

constexpr uint32_t kPixelOffset = 1078;  // 14 + 40 + 1024 zero bytes

// Bytes per row and rows of each plane of a layout; all zero for formats without a layout.
struct PlaneGeometry {
    std::array<uint64_t, 4> rowBytes{};
    std::array<uint64_t, 4> rows{};
    int planes = 0;
};

PlaneGeometry geometryOf(DecodedPixelFormat format, uint64_t w, uint64_t h)
{
    PlaneGeometry g;
    const uint64_t halfW = (w + 1) / 2;
    const uint64_t halfH = (h + 1) / 2;
    switch (format) {
    case PixelRGB24:
    case PixelBGR24: g.planes = 1; g.rowBytes = {3 * w}; g.rows = {h}; break;
    case PixelRGBA: g.planes = 1; g.rowBytes = {4 * w}; g.rows = {h}; break;
    case PixelYUV420P: g.planes = 3; g.rowBytes = {w, halfW, halfW}; g.rows = {h, halfH, halfH}; break;
    case PixelYUV422P: g.planes = 3; g.rowBytes = {w, halfW, halfW}; g.rows = {h, h, h}; break;
    case PixelNV12: g.planes = 2; g.rowBytes = {w, 2 * halfW}; g.rows = {h, halfH}; break;
    default: break;
    }
    return g;
}

// Whether every plane the layout needs is present and holds its rows at its stride.
bool planesHoldPicture(const DecodedFrame& frame, const PlaneGeometry& g)
{
    if (g.planes == 0)
        return false;
    for (int i = 0; i < g.planes; ++i) {
        const Plane& plane = frame.plane(i);
        const uint64_t stride = plane.stride;
        if (!plane.data || !plane.data->data() || stride < g.rowBytes[i] ||
            stride > static_cast<uint64_t>(std::numeric_limits<int>::max()))
            return false;
        if (stride * (g.rows[i] - 1) + g.rowBytes[i] > plane.data->size())
            return false;
    }
    return true;
}

void putLE(std::array<char, 54>& header, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        header[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

DecodedFrame convertDecodedFrame(const DecodedFrame& frame, DecodedPixelFormat format)
{
    constexpr uint32_t kMaxSide = 1u << 16;
    const uint32_t width = frame.width();
    const uint32_t height = frame.height();
    if (!frame.isValid() || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return DecodedFrame();
    const PlaneGeometry sourceGeometry = geometryOf(frame.pixelFormat(), width, height);
    if (!planesHoldPicture(frame, sourceGeometry))
        return DecodedFrame();

    DecodedFrame converted(width, height, format);
    const PlaneGeometry targetGeometry = geometryOf(format, width, height);
    if (!planesHoldPicture(converted, targetGeometry))
        return DecodedFrame();

    _private::PicturePlanes source;
    for (int i = 0; i < sourceGeometry.planes; ++i) {
        source.data[i] = frame.plane(i).data->data();
        source.stride[i] = static_cast<int>(frame.plane(i).stride);
    }
    _private::MutablePicturePlanes target;
    for (int i = 0; i < targetGeometry.planes; ++i) {
        target.data[i] = converted.plane(i).data->data();
        target.stride[i] = static_cast<int>(converted.plane(i).stride);
    }
    ffmpeg::SwsContextPtr scaler;
    if (!_private::convertPicture(scaler, source, static_cast<AVPixelFormat>(ffmpegPixelFormatOf(frame.pixelFormat())),
                                  target, static_cast<AVPixelFormat>(ffmpegPixelFormatOf(format)),
                                  static_cast<int>(width), static_cast<int>(height), 0))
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
    const uint64_t width = bgr->width();
    const uint64_t height = bgr->height();
    const PlaneGeometry geometry = geometryOf(PixelBGR24, width, height);
    if (!bgr->isValid() || width == 0 || height == 0 || !planesHoldPicture(*bgr, geometry))
        return false;
    const uint64_t rowBytes = 3 * width;
    const uint64_t pixelBytes = rowBytes * height;
    if (pixelBytes + kPixelOffset > std::numeric_limits<uint32_t>::max() ||
        height > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;

    std::array<char, 54> header{};
    header[0] = 'B';
    header[1] = 'M';
    putLE(header, 2, static_cast<uint32_t>(pixelBytes + kPixelOffset));
    putLE(header, 10, kPixelOffset);
    putLE(header, 14, 40);
    putLE(header, 18, static_cast<uint32_t>(width));
    putLE(header, 22, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    header[26] = 1;   // planes
    header[28] = 24;  // bits per pixel
    const std::array<char, kPixelOffset - 54> zeros{};

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    const Plane& plane = bgr->plane(0);
    for (uint64_t row = 0; row < height && out; ++row) {
        out.write(reinterpret_cast<const char*>(plane.data->data() + row * plane.stride),
                  static_cast<std::streamsize>(rowBytes));
    }
    const bool written = static_cast<bool>(out);
    out.close();
    return written && !out.fail();
}

}  // namespace tarncodecs
