/*
 * Describes an FFmpeg AVFrame's planes as bounded views, so that later reads cannot run past the
 * frame's memory. describeFrame derives the plane shape from the frame's format and size.
 * viewFrame checks each plane's rows against the end of the buffer that holds it. sourceOfFrame
 * combines both with a color-range decision to fill an SwsSource.
 */
#include "codecs/planes/av_frame_planes.h"

#include <cstddef>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace tarn::planes {
namespace {

// End of the buffer that holds `data`: the reference-counted buffer it lies in, else the end of the
// plane's rows at its line size.
const uint8_t* bufferEndOf(const AVFrame& frame, const uint8_t* data, size_t planeBytes)
{
    // The frame's buffers are searched first, then its extended buffers, for the one whose memory
    // contains data.
    for (const AVBufferRef* buffer : frame.buf) {
        if (buffer && data >= buffer->data && data < buffer->data + buffer->size)
            return buffer->data + buffer->size;
    }
    for (int i = 0; i < frame.nb_extended_buf; ++i) {
        const AVBufferRef* buffer = frame.extended_buf[i];
        if (buffer && data >= buffer->data && data < buffer->data + buffer->size)
            return buffer->data + buffer->size;
    }
    // When no buffer holds data, the plane's computed byte size sets the end.
    return data + planeBytes;
}

template <typename View, typename Byte>
bool viewPlanes(const AVFrame& frame, const PictureShape& shape, Byte* const* data, View views[4])
{
    // Views are cleared first, so a failure leaves no stale plane behind.
    for (int i = 0; i < 4; ++i)
        views[i] = View();
    if (frame.width != shape.width || frame.height != shape.height)
        return false;
    ptrdiff_t strides[4] = {};
    for (int i = 0; i < shape.planeCount; ++i) {
        // A negative line size, as used by a bottom-up picture, is rejected.
        if (frame.linesize[i] < 0)
            return false;
        strides[i] = frame.linesize[i];
    }
    size_t sizes[4] = {};
    // Plane byte sizes come from the shape's format, height and the checked line sizes; these
    // sizes serve only as the fallback end.
    if (av_image_fill_plane_sizes(sizes, shape.format, shape.height, strides) < 0)
        return false;
    for (int i = 0; i < shape.planeCount; ++i) {
        const PlaneShape& plane = shape.planes[i];
        // View::over gives a falsy view when the rows do not fit between data and the buffer end;
        // a null data pointer is passed with a null end.
        views[i] = View::over(data[i], data[i] ? bufferEndOf(frame, data[i], sizes[i]) : nullptr, frame.linesize[i],
                              plane.rowBytes, plane.rows);
        if (!views[i])
            return false;
    }
    return true;
}

}  // namespace

bool describeFrame(const AVFrame& frame, PictureShape& shape)
{
    return describePicture(static_cast<AVPixelFormat>(frame.format), frame.width, frame.height, shape);
}

bool viewFrame(const AVFrame& frame, const PictureShape& shape, PlaneView views[4])
{
    const uint8_t* data[4] = {frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    return viewPlanes(frame, shape, data, views);
}

bool viewFrame(AVFrame& frame, const PictureShape& shape, MutablePlaneView views[4])
{
    return viewPlanes(frame, shape, frame.data, views);
}

ColorRange rangeOfFrame(const AVFrame& frame)
{
    // The frame is full range when it says JPEG range, or when withoutJpegTwin reports Full for
    // the frame's format even with Studio passed in.
    const bool full = frame.color_range == AVCOL_RANGE_JPEG ||
                      withoutJpegTwin(static_cast<AVPixelFormat>(frame.format), ColorRange::Studio).range ==
                          ColorRange::Full;
    return full ? ColorRange::Full : ColorRange::Studio;
}

bool sourceOfFrame(const AVFrame& frame, AVPixelFormat layout, SwsSource& picture)
{
    const RangedFormat ranged = withoutJpegTwin(layout, rangeOfFrame(frame));
    PictureShape shape;
    SwsSource result;
    // The result is built locally and assigned to picture only on success, so picture is left
    // untouched on failure.
    if (!describePicture(ranged.format, frame.width, frame.height, shape) || !viewFrame(frame, shape, result.planes))
        return false;
    result.format = ranged.format;
    result.width = frame.width;
    result.height = frame.height;
    // A format without a color range always reports Studio.
    result.range = hasColorRange(ranged.format) ? ranged.range : ColorRange::Studio;
    picture = result;
    return true;
}

}  // namespace tarn::planes
