#include "codecs/planes/swscale_rows.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "codecs/backends/ffmpeg_ptr.h"

namespace tarn::planes {
namespace {

using Scratch = tarncodecs::ffmpeg::AvMemoryPtr;

const AVPixFmtDescriptor* descriptorOf(AVPixelFormat format)
{
    if (format <= AV_PIX_FMT_NONE || format >= AV_PIX_FMT_NB)
        return nullptr;
    return av_pix_fmt_desc_get(format);
}

// Bytes of the widest sample that plane `plane` holds.
int pixelStep(const AVPixFmtDescriptor* descriptor, int plane)
{
    int step = 0;
    for (int c = 0; c < descriptor->nb_components; ++c) {
        if (descriptor->comp[c].plane == plane)
            step = std::max(step, descriptor->comp[c].step);
    }
    return step;
}

// Whether bytes past a row's width can reach the output: packed formats of several components.
bool isPacked(const AVPixFmtDescriptor* descriptor)
{
    return !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) && descriptor->nb_components > 1;
}

bool viewsMatch(const PictureShape& shape, const PlaneView* views)
{
    for (int i = 0; i < shape.planeCount; ++i) {
        if (!views[i] || views[i].rows() != shape.planes[i].rows || views[i].rowBytes() != shape.planes[i].rowBytes)
            return false;
    }
    return true;
}

// Zeroed scratch rows for plane `plane` of `format`: `rows` rows of `rowBytes` bytes and their slack, and
// one spare row at the end (a packed same-format copy fills rows up to the smaller stride).
MutablePlaneView allocateScratch(Scratch& memory, AVPixelFormat format, int plane, int rowBytes, int rows)
{
    const int64_t stride = swsPaddedStride(format, plane, rowBytes);
    const int64_t bytes = stride * (static_cast<int64_t>(rows) + 1);
    if (stride < 1 || bytes > INT32_MAX)
        return MutablePlaneView();
    memory.reset(static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(bytes))));
    if (!memory)
        return MutablePlaneView();
    return MutablePlaneView::inBuffer(memory.get(), bytes, stride, rowBytes, rows);
}

// Copies `from` into padded scratch rows; with RepeatEdge the row's last pixel (of `step` bytes) fills the
// slack after it, so what libswscale reads past the width is the picture's edge.
bool copyPadded(const PlaneView& from, const MutablePlaneView& into, SourcePadding padding, int step, int slack)
{
    if (!copyRows(from, into))
        return false;
    if (padding != SourcePadding::RepeatEdge || step < 1 || into.rowBytes() < step)
        return true;
    for (int r = 0; r < into.rows(); ++r) {
        uint8_t* end = into.row(r) + into.rowBytes();
        for (int offset = 0; offset + step <= slack; offset += step)
            std::memcpy(end + offset, end - step, static_cast<size_t>(step));
    }
    return true;
}

// libswscale's flag for a range: 1 for full.
int rangeFlag(AVPixelFormat format, ColorRange range)
{
    return hasColorRange(format) && range == ColorRange::Full ? 1 : 0;
}

// A new context with every setting, ranges included, given before libswscale initialises it.
SwsContext* makeContext(const SwsContextKey& key)
{
    tarncodecs::ffmpeg::SwsContextPtr context(sws_alloc_context());
    if (!context)
        return nullptr;
    SwsContext* c = context.get();
    const bool set = av_opt_set_int(c, "srcw", key.sourceWidth, 0) >= 0 &&
                     av_opt_set_int(c, "srch", key.sourceHeight, 0) >= 0 &&
                     av_opt_set_int(c, "src_format", key.sourceFormat, 0) >= 0 &&
                     av_opt_set_int(c, "src_range", key.sourceRange, 0) >= 0 &&
                     av_opt_set_int(c, "dstw", key.targetWidth, 0) >= 0 &&
                     av_opt_set_int(c, "dsth", key.targetHeight, 0) >= 0 &&
                     av_opt_set_int(c, "dst_format", key.targetFormat, 0) >= 0 &&
                     av_opt_set_int(c, "dst_range", key.targetRange, 0) >= 0 &&
                     av_opt_set_int(c, "sws_flags", key.flags, 0) >= 0;
    if (!set || sws_init_context(c, nullptr, nullptr) < 0)
        return nullptr;
    return context.release();
}

}  // namespace

bool hasColorRange(AVPixelFormat format)
{
    // What libswscale keeps a range for: YUV and gray layouts (not RGB, palette, bit-packed or hardware).
    const AVPixFmtDescriptor* descriptor = descriptorOf(format);
    return descriptor && !(descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                                                AV_PIX_FMT_FLAG_BITSTREAM));
}

RangedFormat withoutJpegTwin(AVPixelFormat format, ColorRange range)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return {AV_PIX_FMT_YUV420P, ColorRange::Full};
    case AV_PIX_FMT_YUVJ422P: return {AV_PIX_FMT_YUV422P, ColorRange::Full};
    case AV_PIX_FMT_YUVJ444P: return {AV_PIX_FMT_YUV444P, ColorRange::Full};
    case AV_PIX_FMT_YUVJ440P: return {AV_PIX_FMT_YUV440P, ColorRange::Full};
    case AV_PIX_FMT_YUVJ411P: return {AV_PIX_FMT_YUV411P, ColorRange::Full};
    default: return {format, range};
    }
}

int swsRowSlackBytes(AVPixelFormat format, int plane)
{
    const AVPixFmtDescriptor* descriptor = descriptorOf(format);
    if (!descriptor || plane < 0 || plane > 3)
        return 0;
    return kSwsRowSlackPixels * pixelStep(descriptor, plane);
}

int64_t swsPaddedStride(AVPixelFormat format, int plane, int64_t rowBytes)
{
    if (rowBytes < 0)
        return -1;
    const int64_t bytes = rowBytes + swsRowSlackBytes(format, plane);
    return (bytes + 63) / 64 * 64;
}

bool swsReadable(AVPixelFormat format)
{
    return descriptorOf(format) && sws_isSupportedInput(format) > 0;
}

bool swsWritable(AVPixelFormat format)
{
    return descriptorOf(format) && sws_isSupportedOutput(format) > 0;
}

bool SwsContextKey::operator==(const SwsContextKey& other) const
{
    return sourceWidth == other.sourceWidth && sourceHeight == other.sourceHeight &&
           sourceFormat == other.sourceFormat && sourceRange == other.sourceRange &&
           targetWidth == other.targetWidth && targetHeight == other.targetHeight &&
           targetFormat == other.targetFormat && targetRange == other.targetRange && flags == other.flags;
}

SwsContext* swsCachedContext(SwsCache& cache, int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat,
                             ColorRange sourceRange, int targetWidth, int targetHeight, AVPixelFormat targetFormat,
                             ColorRange targetRange, int flags)
{
    PictureShape source;
    PictureShape target;
    if (!swsReadable(sourceFormat) || !swsWritable(targetFormat) ||
        !describePicture(sourceFormat, sourceWidth, sourceHeight, source) ||
        !describePicture(targetFormat, targetWidth, targetHeight, target))
        return nullptr;
    const RangedFormat from = withoutJpegTwin(sourceFormat, sourceRange);
    const RangedFormat to = withoutJpegTwin(targetFormat, targetRange);
    SwsContextKey key;
    key.sourceWidth = sourceWidth;
    key.sourceHeight = sourceHeight;
    key.sourceFormat = from.format;
    key.sourceRange = rangeFlag(from.format, from.range);
    key.targetWidth = targetWidth;
    key.targetHeight = targetHeight;
    key.targetFormat = to.format;
    key.targetRange = rangeFlag(to.format, to.range);
    key.flags = flags;
    if (cache.m_context && cache.m_key == key)
        return cache.m_context.get();
    cache.m_context.reset(makeContext(key));
    cache.m_key = key;
    return cache.m_context.get();
}

ColorRange keptRange(const SwsSource& source)
{
    return hasColorRange(source.format) ? source.range : ColorRange::Studio;
}

SwsContext* swsCachedContext(SwsCache& cache, const SwsSource& source, const SwsTarget& target, int flags)
{
    return swsCachedContext(cache, source.width, source.height, source.format, source.range, target.width,
                            target.height, target.format, target.range, flags);
}

bool swsConvert(SwsContext* context, const SwsSource& source, const SwsTarget& target)
{
    PictureShape from;
    PictureShape to;
    if (!context || !describePicture(source.format, source.width, source.height, from) ||
        !describePicture(target.format, target.width, target.height, to) || !viewsMatch(from, source.planes))
        return false;
    for (int i = 0; i < to.planeCount; ++i) {
        const MutablePlaneView& plane = target.planes[i];
        if (!plane || plane.rows() != to.planes[i].rows || plane.rowBytes() != to.planes[i].rowBytes)
            return false;
    }
    const AVPixFmtDescriptor* sourceDescriptor = descriptorOf(source.format);
    const AVPixFmtDescriptor* targetDescriptor = descriptorOf(target.format);

    // Source: how many leading rows (a whole number of chroma rows) are read in place; the rest come from
    // padded copies.
    const int rowStep = 1 << sourceDescriptor->log2_chroma_h;
    int inPlaceRows = isPacked(sourceDescriptor) ? 0 : source.height;
    auto readableInPlace = [&](int rows) {
        for (int i = 0; i < from.planeCount; ++i) {
            // A whole picture reads all of every plane's rows; a leading part (whole chroma rows) its share.
            const PlaneView& plane = source.planes[i];
            const int planeRows = rows == source.height                ? plane.rows()
                                  : (i == 1 || i == 2) ? rows >> sourceDescriptor->log2_chroma_h
                                                       : rows;
            // Bytes of the buffer after row planeRows - 1's visible bytes.
            const int64_t after = static_cast<int64_t>(plane.rows() - planeRows) * plane.stride() + plane.tailBytes();
            if (planeRows > 0 && after < swsRowSlackBytes(source.format, i))
                return false;
        }
        return true;
    };
    // libswscale takes the rest from a second slice only where it is known to handle slices: unscaled
    // conversions (with large filters, such as steep reductions, it fails on sliced input). A scaling
    // source whose last rows cannot be read in place is copied whole.
    const bool unscaled = source.width == target.width && source.height == target.height;
    if (inPlaceRows > 0 && !readableInPlace(inPlaceRows)) {
        inPlaceRows = unscaled ? (source.height - 1) / rowStep * rowStep : 0;
        while (inPlaceRows > 0 && !readableInPlace(inPlaceRows))
            inPlaceRows -= rowStep;
    }
    const int copiedRows = source.height - inPlaceRows;
    Scratch copiedMemory[4];
    const uint8_t* copied[4] = {};
    int copiedStride[4] = {};
    const uint8_t* inPlace[4] = {};
    int inPlaceStride[4] = {};
    for (int i = 0; i < from.planeCount; ++i) {
        const int shift = (i == 1 || i == 2) ? sourceDescriptor->log2_chroma_h : 0;
        const int firstCopied = inPlaceRows >> shift;
        inPlace[i] = source.planes[i].data();
        inPlaceStride[i] = source.planes[i].stride();
        if (copiedRows == 0)
            continue;
        const PlaneView rows = source.planes[i].window(0, firstCopied, source.planes[i].rowBytes(),
                                                       source.planes[i].rows() - firstCopied);
        const MutablePlaneView padded =
            allocateScratch(copiedMemory[i], source.format, i, rows.rowBytes(), rows.rows());
        if (!padded || !copyPadded(rows, padded, source.padding, pixelStep(sourceDescriptor, i),
                                   swsRowSlackBytes(source.format, i)))
            return false;
        copied[i] = padded.data();
        copiedStride[i] = padded.stride();
    }

    // Target: direct when every plane leaves room for the overshoot (and the conversion is not a packed
    // same-format copy, which fills rows up to the smaller stride); else padded scratch.
    bool direct = source.format != target.format || !isPacked(targetDescriptor);
    for (int i = 0; i < to.planeCount && direct; ++i)
        direct = target.planes[i].rowRoom() >= swsRowSlackBytes(target.format, i);
    Scratch scratchMemory[4];
    MutablePlaneView scratch[4];
    uint8_t* out[4] = {};
    int outStride[4] = {};
    for (int i = 0; i < to.planeCount; ++i) {
        if (direct) {
            out[i] = target.planes[i].data();
            outStride[i] = target.planes[i].stride();
            continue;
        }
        scratch[i] = allocateScratch(scratchMemory[i], target.format, i, to.planes[i].rowBytes, to.planes[i].rows);
        if (!scratch[i])
            return false;
        out[i] = scratch[i].data();
        outStride[i] = scratch[i].stride();
    }

    int written = 0;
    if (inPlaceRows > 0) {
        const int result = sws_scale(context, inPlace, inPlaceStride, 0, inPlaceRows, out, outStride);
        if (result < 0)
            return false;
        written += result;
    }
    if (copiedRows > 0) {
        const int result = sws_scale(context, copied, copiedStride, inPlaceRows, copiedRows, out, outStride);
        if (result < 0)
            return false;
        written += result;
    }
    if (written != target.height)
        return false;
    if (!direct) {
        for (int i = 0; i < to.planeCount; ++i) {
            if (!copyRows(scratch[i], target.planes[i]))
                return false;
        }
    }
    return true;
}

}  // namespace tarn::planes
