/*
 * Maps QImage and Tarn pixel formats to libswscale formats and gives chroma plane sizes for the
 * three planar YUV formats. It also provides aligned, zero-filled scratch planes and row copiers
 * that feed libswscale. copyInputRows fills each scratch row's slack by repeating that row's last
 * pixel, so reads past the width see the edge colour.
 */
#include "codecs/decoding/scaler_formats.h"

#include "codecs/frames/frame_sws_formats.h"

#include <cstring>
#include <limits>

namespace tarn::decoding {
namespace {

// TarnPixelFormat values of the separate-plane formats.
constexpr int kFormatYUV420P = 18;
constexpr int kFormatYUV422P = 1001;
constexpr int kFormatYUV444P = 1002;

}  // namespace

AVPixelFormat ffmpegFormatOfImage(QImage::Format format)
{
    return frameops::swsFormatOfImage(format);
}

AVPixelFormat ffmpegFormatOfFrame(int tarnPixelFormat)
{
    switch (tarnPixelFormat) {
    // Any other value gives AV_PIX_FMT_NONE.
    case kFormatYUV420P: return AV_PIX_FMT_YUV420P;
    case kFormatYUV422P: return AV_PIX_FMT_YUV422P;
    case kFormatYUV444P: return AV_PIX_FMT_YUV444P;
    default: return AV_PIX_FMT_NONE;
    }
}

int horizontalChromaDivisor(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV422P ? 2 : 1;
}

int verticalChromaDivisor(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV420P ? 2 : 1;
}

int chromaWidth(AVPixelFormat format, int width)
{
    // Odd sizes round up: a 641-pixel-wide 4:2:0 or 4:2:2 picture has 321 chroma columns.
    return horizontalChromaDivisor(format) == 2 ? (width + 1) / 2 : width;
}

int chromaHeight(AVPixelFormat format, int height)
{
    return verticalChromaDivisor(format) == 2 ? (height + 1) / 2 : height;
}

bool ScratchPlane::allocate(int rowBytes, int rows)
{
    // The old memory is freed first, so a failed allocate leaves the plane empty with stride 0.
    m_memory.reset();
    m_stride = 0;
    if (rowBytes < 1 || rows < 1)
        return false;
    // Rows start on 64-byte boundaries (libswscale's SIMD paths like aligned rows) with room to spare.
    const int64_t stride = ((int64_t(rowBytes) + 63) / 64) * 64 + kRowSlack;
    // For example, rowBytes 100 rounds up to 128 plus kRowSlack per row. The extra kRowSlack at
    // the end covers the last row's overshoot.
    const int64_t bytes = stride * rows + kRowSlack;
    // Sizes beyond int are refused because stride() and callers work in int.
    if (bytes > std::numeric_limits<int>::max())
        return false;
    m_memory.reset(static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(bytes))));
    if (!m_memory)
        return false;
    m_stride = static_cast<int>(stride);
    return true;
}

void copyRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int rowBytes, int rows)
{
    // Offsets are widened to ptrdiff_t so that a large stride times the row index does not
    // overflow int.
    for (int row = 0; row < rows; ++row)
        std::memcpy(target + static_cast<ptrdiff_t>(row) * targetStride,
                    source + static_cast<ptrdiff_t>(row) * sourceStride, static_cast<size_t>(rowBytes));
}

void copyInputRows(const uint8_t* source, int sourceStride, const ScratchPlane& target, int rowBytes, int rows,
                   int pixelBytes)
{
    constexpr int kRepeatedPixels = 8;  // 32 bytes at most, well inside the row slack
    copyRows(source, sourceStride, target.data(), target.stride(), rowBytes, rows);
    // A row shorter than one pixel has no last pixel to repeat.
    if (rowBytes < pixelBytes)
        return;
    for (int row = 0; row < rows; ++row) {
        uint8_t* line = target.data() + static_cast<ptrdiff_t>(row) * target.stride();
        const uint8_t* last = line + rowBytes - pixelBytes;
        // Copy i starts i pixels after the last pixel. With 3-byte pixels and rowBytes 30, the
        // copies land at offsets 30, 33, and so on up to 51.
        for (int i = 1; i <= kRepeatedPixels; ++i)
            std::memcpy(line + rowBytes - pixelBytes + i * pixelBytes, last, static_cast<size_t>(pixelBytes));
    }
}

}  // namespace tarn::decoding
