#pragma once

// The one place that knows the shape of a picture's planes. Every path that sizes, allocates, checks or
// walks plane memory asks here: how many planes a pixel format has, how wide and high each is, how many
// bytes one row of samples takes, and how much memory rows at a given stride span. Shapes come from
// libavutil's pixel-format descriptors (av_image_fill_linesizes, av_image_fill_plane_sizes), sizes are
// checked with av_image_check_size2, and all arithmetic is done in 64 bits before it is narrowed.
//
// Qt-free: the codec back ends and the encoder use it as well as the frame code.

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarn::planes {

/// One plane of a picture: samples across (on the plane's own, possibly subsampled, grid), rows, and the
/// bytes one row of those samples takes (the smallest line width the plane can have).
struct PlaneShape {
    int width = 0;
    int rows = 0;
    int rowBytes = 0;
};

/// Every plane of a width x height picture in one FFmpeg pixel format.
struct PictureShape {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    int planeCount = 0;
    PlaneShape planes[4];
};

/// Whether the library handles a width x height picture at all: both sides at least 1 and the size
/// accepted by av_image_check_size2, the limit libavcodec and libswscale apply themselves.
bool sizeAccepted(int64_t width, int64_t height);

/// The shape of a width x height picture in `format`. False (shape untouched) for an unknown, hardware,
/// paletted or bitstream format, or a size that sizeAccepted refuses.
bool describePicture(AVPixelFormat format, int width, int height, PictureShape& shape);

/// Chroma subsampling of a format as powers of two (1 means halved); {0, 0} for an unknown format.
struct ChromaShift {
    int x = 0;
    int y = 0;
};
ChromaShift chromaShiftOf(AVPixelFormat format);

/// A luma extent in chroma samples: sizes round up, (n + 2^shift - 1) / 2^shift, the division truncating
/// toward zero as in all frame geometry (so (n + 1) / 2 when halved). Exact for every int n.
int chromaExtent(int n, int shift);
/// A luma position in chroma samples: n / 2^shift, truncating toward zero (positions round down).
int chromaPosition(int n, int shift);

/// Bytes that `rows` rows of `rowBytes` bytes, `stride` bytes apart, span from the first row's start:
/// (rows - 1) * stride + rowBytes, or 0 when rows or rowBytes is 0. -1 when an argument is negative or
/// above INT32_MAX, or a row would be longer than the stride.
int64_t spannedBytes(int64_t stride, int64_t rowBytes, int64_t rows);

/// The smallest power of two that is at least n (1 for n <= 1), for n up to 2^62.
int64_t powerOfTwoAtLeast(int64_t n);

/// Largest alignment the frame code gives a plane start or rounds a line width to: larger requests are
/// honoured up to this, so an alignment wish cannot make a plane reserve gigabytes.
constexpr int kLargestPlaneAlignment = 65536;
/// The alignment used for a requested one: a power of two from 1 to kLargestPlaneAlignment (0, negative
/// and non-power values are raised to the next power of two).
int planeAlignment(int64_t requested);

}  // namespace tarn::planes
