/*
 * Turns libavutil pixel-format descriptors into per-plane shapes and supplies stateless 64-bit
 * helpers for chroma rounding, spanned bytes and alignment. describePicture checks the format and
 * size first, then takes line widths from av_image_fill_linesizes and plane totals from
 * av_image_fill_plane_sizes, and divides one by the other to get each plane's row count.
 */
#include "codecs/planes/plane_geometry.h"

#include <cstddef>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace tarn::planes {
namespace {

// Formats with these flags have no plain sample planes to size: hardware surfaces, bit-packed rows
// or a palette plane.
constexpr uint64_t kUnsupportedFlags = AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL;

const AVPixFmtDescriptor* descriptorOf(AVPixelFormat format)
{
    // Keeps AV_PIX_FMT_NONE and values past the enum's end away from the descriptor lookup.
    if (format <= AV_PIX_FMT_NONE || format >= AV_PIX_FMT_NB)
        return nullptr;
    return av_pix_fmt_desc_get(format);
}

bool isChromaPlane(int plane)
{
    // Plane 3 (alpha) is not here, so it keeps the full luma width.
    return plane == 1 || plane == 2;
}

}  // namespace

bool sizeAccepted(int64_t width, int64_t height)
{
    // Checking INT32_MAX before the cast to unsigned keeps the narrowing lossless.
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return false;
    // INT64_MAX as the pixel cap leaves only the function's built-in size limits.
    return av_image_check_size2(static_cast<unsigned>(width), static_cast<unsigned>(height), INT64_MAX,
                                AV_PIX_FMT_NONE, 0, nullptr) >= 0;
}

bool describePicture(AVPixelFormat format, int width, int height, PictureShape& shape)
{
    const AVPixFmtDescriptor* descriptor = descriptorOf(format);
    if (!descriptor || (descriptor->flags & kUnsupportedFlags) || !sizeAccepted(width, height))
        return false;
    const int planeCount = av_pix_fmt_count_planes(format);
    int lines[4] = {};
    // More than four planes would not fit result.planes.
    if (planeCount < 1 || planeCount > 4 || av_image_fill_linesizes(lines, format, width) < 0)
        return false;
    // av_image_fill_plane_sizes applies libavutil's own row rule (chroma planes 1 and 2 subsampled) and
    // refuses totals that overflow.
    ptrdiff_t strides[4] = {};
    for (int i = 0; i < 4; ++i)
        strides[i] = lines[i];
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0)
        return false;

    PictureShape result;
    result.format = format;
    result.width = width;
    result.height = height;
    result.planeCount = planeCount;
    for (int i = 0; i < planeCount; ++i) {
        // A zero line width would divide by zero two lines below.
        if (lines[i] < 1)
            return false;
        const bool chroma = isChromaPlane(i);
        PlaneShape& plane = result.planes[i];
        plane.width = chroma ? chromaExtent(width, descriptor->log2_chroma_w) : width;
        plane.rowBytes = lines[i];
        // Rows are the plane total over its line width: yuv420p 5x5 gives lines {5, 3, 3} and
        // chroma totals of 9, so 5 luma rows and 3 chroma rows.
        plane.rows = static_cast<int>(sizes[i] / static_cast<size_t>(lines[i]));
    }
    // Written only once every check has passed, so a refusal leaves the caller's shape as it was.
    shape = result;
    return true;
}

ChromaShift chromaShiftOf(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = descriptorOf(format);
    if (!descriptor)
        return {};
    return {descriptor->log2_chroma_w, descriptor->log2_chroma_h};
}

int chromaExtent(int n, int shift)
{
    const int64_t divisor = int64_t{1} << shift;
    // In 64 bits, n + divisor - 1 cannot overflow near INT32_MAX; chromaExtent(5, 1) is 6 / 2 = 3.
    return static_cast<int>((static_cast<int64_t>(n) + divisor - 1) / divisor);
}

int chromaPosition(int n, int shift)
{
    // chromaPosition(5, 1) is 2 and chromaPosition(-5, 1) is -2.
    return static_cast<int>(static_cast<int64_t>(n) / (int64_t{1} << shift));
}

int64_t spannedBytes(int64_t stride, int64_t rowBytes, int64_t rows)
{
    if (stride < 0 || rowBytes < 0 || rows < 0 || stride > INT32_MAX || rowBytes > INT32_MAX || rows > INT32_MAX)
        return -1;
    if (rows == 0 || rowBytes == 0)
        return 0;
    // A row longer than the stride would overlap the next row.
    if (stride < rowBytes)
        return -1;
    // All three fit in 31 bits, so the product stays far below 2^63.
    return (rows - 1) * stride + rowBytes;
}

int64_t powerOfTwoAtLeast(int64_t n)
{
    int64_t power = 1;
    // The 2^62 cap keeps the shift from overflowing, so any larger n yields 2^62.
    while (power < n && power < (int64_t{1} << 62))
        power <<= 1;
    return power;
}

int planeAlignment(int64_t requested)
{
    // Requests of 100, 100000 and 0 give 128, 65536 and 1.
    return static_cast<int>(powerOfTwoAtLeast(requested < kLargestPlaneAlignment ? requested : kLargestPlaneAlignment));
}

}  // namespace tarn::planes
