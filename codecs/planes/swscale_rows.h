#pragma once

// Running libswscale on checked plane views. The one place that knows libswscale's row slack:
//
// - When it converts (rather than copying same-format planes) libswscale writes each output row up to 16
//   pixels past the width it is given, and its vector loads read up to as far past the end of input rows.
// - sws_getCachedContext aborts the process on AV_PIX_FMT_NONE and other unknown values.
//
// swsConvert writes directly only into rows whose views leave room for that overshoot and otherwise
// converts into padded scratch rows and copies the visible bytes out; it reads planar sources in place,
// copying into padded rows the last rows of a plane whose buffer ends too soon after them (fed as a second
// slice, for unscaled conversions only) or else the whole picture, and copies whole packed sources (whose
// bytes past the width can reach the output).

#include <cstdint>

#include "codecs/planes/plane_view.h"

struct SwsContext;

namespace tarn::planes {

/// Pixels past a row's width that libswscale may write (output) or read (input). Every slack in bytes is
/// derived from this: 16 samples of the plane's widest pixel.
constexpr int kSwsRowSlackPixels = 16;

/// kSwsRowSlackPixels in bytes for plane `plane` of `format` (0 for an unknown format or plane).
int swsRowSlackBytes(AVPixelFormat format, int plane);

/// Bytes per line for a scratch or padded plane of `rowBytes` visible bytes of plane `plane` of `format`:
/// room for the slack, rounded up to 64 (libswscale's SIMD prefers aligned rows).
int64_t swsPaddedStride(AVPixelFormat format, int plane, int64_t rowBytes);

/// Whether libswscale takes `format` as input / output (false for AV_PIX_FMT_NONE and unknown values).
bool swsReadable(AVPixelFormat format);
bool swsWritable(AVPixelFormat format);

/// sws_getCachedContext for the two pictures, after refusing what libswscale cannot take (unknown or
/// unsupported formats, sizes that describePicture refuses). `slot` holds the cached context: on a
/// refusal it is left as it was and null is returned; otherwise it becomes sws_getCachedContext's result
/// (which frees the old context when it cannot be reused, and may be null).
SwsContext* swsCachedContext(SwsContext*& slot, int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat,
                             int targetWidth, int targetHeight, AVPixelFormat targetFormat, int flags);

/// What fills the bytes after each row of a packed source when it is copied into padded rows (libswscale
/// can read them into the last output sample of an odd-width row).
enum class SourcePadding {
    Zero,        ///< zero bytes
    RepeatEdge,  ///< the row's last pixel, repeated
};

/// A whole picture that libswscale reads: views of exactly the rows and row bytes describePicture gives
/// for format, width and height.
struct SwsSource {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    PlaneView planes[4];
    SourcePadding padding = SourcePadding::Zero;
};

/// A whole picture that libswscale writes, described like SwsSource. Bytes after each row are written
/// only where the view marks them as room (MutablePlaneView::withPaddingWritable).
struct SwsTarget {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    MutablePlaneView planes[4];
};

/// Runs `context` (made for the source and target sizes and formats) over the whole source into the
/// target. Nothing outside the target views' rows is written and nothing outside the source buffers is
/// read. False (target possibly partly written) when a view does not match its picture's shape, a
/// format is unknown, libswscale fails or scratch memory is short.
bool swsConvert(SwsContext* context, const SwsSource& source, const SwsTarget& target);

}  // namespace tarn::planes
