#pragma once

// Running libswscale on checked plane views. The one place that knows libswscale's row slack:
//
// - When it converts (rather than copying same-format planes) libswscale writes each output row up to 16
//   pixels past the width it is given, and its vector loads read up to as far past the end of input rows.
// - libswscale aborts the process when asked for a context on AV_PIX_FMT_NONE or other unknown values.
//
// swsConvert writes directly only into rows whose views leave room for that overshoot and otherwise
// converts into padded scratch rows and copies the visible bytes out; it reads planar sources in place,
// copying into padded rows the last rows of a plane whose buffer ends too soon after them (fed as a second
// slice, for unscaled conversions only) or else the whole picture, and copies whole packed sources (whose
// bytes past the width can reach the output).
//
// Colour range: each picture says which levels its YUV or gray samples use. libswscale takes a context's
// ranges when the context is initialised (the plain copy it picks for two pictures of one format and
// range ignores a later sws_setColorspaceDetails), so the ranges are part of what a cached context is made
// for, like sizes and formats. A cache remembers what it asked for: libswscale rewrites some settings of
// the contexts it makes (odd-width RGB output gains full chroma interpolation, 16-bit gray is always read
// as full range), so reading them back would never match.

#include <cstdint>

#include <tarn/color_range.h>

#include "codecs/backends/ffmpeg_ptr.h"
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

/// Whether samples of `format` have a colour range: YUV and gray formats. RGB formats always use 0-255
/// (libswscale ignores a range given for them).
bool hasColorRange(AVPixelFormat format);

/// libavutil's deprecated full-range formats (yuvj420p, yuvj422p, yuvj440p, yuvj444p, yuvj411p) as what
/// they are: their plain twin in full range. Other formats are returned unchanged with `range`.
struct RangedFormat {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    ColorRange range = ColorRange::Studio;
};
RangedFormat withoutJpegTwin(AVPixelFormat format, ColorRange range);

/// Everything a libswscale context is made for.
struct SwsContextKey {
    int sourceWidth = 0;
    int sourceHeight = 0;
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
    int sourceRange = 0;  ///< libswscale's flag: 1 for full range
    int targetWidth = 0;
    int targetHeight = 0;
    AVPixelFormat targetFormat = AV_PIX_FMT_NONE;
    int targetRange = 0;
    int flags = 0;
    bool operator==(const SwsContextKey& other) const;
};

/// One cached libswscale context (owned) and the key it was made for. Movable, not copyable.
class SwsCache {
public:
    SwsCache() = default;
    SwsCache(SwsCache&&) = default;
    SwsCache& operator=(SwsCache&&) = default;
    /// The held context, or null.
    SwsContext* context() const { return m_context.get(); }

private:
    friend SwsContext* swsCachedContext(SwsCache& cache, int sourceWidth, int sourceHeight,
                                        AVPixelFormat sourceFormat, ColorRange sourceRange, int targetWidth,
                                        int targetHeight, AVPixelFormat targetFormat, ColorRange targetRange,
                                        int flags);
    tarncodecs::ffmpeg::SwsContextPtr m_context;
    SwsContextKey m_key;
};

/// A context for converting between the two pictures, after refusing what libswscale cannot take (unknown
/// or unsupported formats, sizes that describePicture refuses): on a refusal the cache is left as it was
/// and null is returned. A context made for the same sizes, formats, ranges and flags is reused; otherwise
/// the old one is freed and a new one, with the ranges set before libswscale initialises it, takes its
/// place (null, leaving the cache empty, when libswscale fails). The ranges of formats without one (RGB)
/// do not count; a yuvj format counts as its twin in full range.
SwsContext* swsCachedContext(SwsCache& cache, int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat,
                             ColorRange sourceRange, int targetWidth, int targetHeight, AVPixelFormat targetFormat,
                             ColorRange targetRange, int flags);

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
    ColorRange range = ColorRange::Studio;  ///< levels of YUV and gray samples
};

/// A whole picture that libswscale writes, described like SwsSource. Bytes after each row are written
/// only where the view marks them as room (MutablePlaneView::withPaddingWritable).
struct SwsTarget {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    MutablePlaneView planes[4];
    ColorRange range = ColorRange::Studio;  ///< levels the YUV or gray samples are written in
};

/// The range a YUV or gray picture converted from `source` keeps its samples' levels in: the source's own
/// for a YUV or gray source, studio for an RGB one (what libswscale writes from RGB by default).
ColorRange keptRange(const SwsSource& source);

/// swsCachedContext for the sizes, formats and ranges of two pictures.
SwsContext* swsCachedContext(SwsCache& cache, const SwsSource& source, const SwsTarget& target, int flags);

/// Runs `context` (made for the source and target sizes and formats) over the whole source into the
/// target. Nothing outside the target views' rows is written and nothing outside the source buffers is
/// read. False (target possibly partly written) when a view does not match its picture's shape, a
/// format is unknown, libswscale fails or scratch memory is short.
bool swsConvert(SwsContext* context, const SwsSource& source, const SwsTarget& target);

}  // namespace tarn::planes
