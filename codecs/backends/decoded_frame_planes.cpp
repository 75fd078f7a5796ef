/*
 * Turns a DecodedFrame into bounded plane views for libswscale. describeDecoded supplies the
 * geometry. viewPlanes checks each plane the layout needs against that plane's own Buffer.
 * decodedPicture fills the source or target picture only after every check has passed.
 */
#include "codecs/backends/decoded_frame_planes.h"

#include <climits>

namespace tarncodecs::_private {
namespace {

template <typename View, typename Frame>
bool viewPlanes(Frame& frame, tarn::planes::PictureShape& shape, View (&views)[4])
{
    if (!frame.isValid() || !describeDecoded(frame.pixelFormat(), frame.width(), frame.height(), shape))
        return false;
    // Only the layout's planeCount planes are checked and filled. The remaining view slots are
    // left as they were.
    for (int i = 0; i < shape.planeCount; ++i) {
        auto& plane = frame.plane(i);
        if (!plane.data)
            return false;
        views[i] = View::inBuffer(plane.data->data(), plane.data->size(), plane.stride, shape.planes[i].rowBytes,
                                  shape.planes[i].rows);
        if (!views[i])
            return false;
    }
    return true;
}

}  // namespace

bool describeDecoded(DecodedPixelFormat format, uint32_t width, uint32_t height, tarn::planes::PictureShape& shape)
{
    switch (format) {
    case PixelRGB24:
    case PixelBGR24:
    case PixelRGBA:
    case PixelYUV420P:
    case PixelYUV422P:
    case PixelNV12:
        break;
    default:
        return false;
    }
    // describePicture takes int sizes, so larger values are refused rather than wrapped.
    if (width > INT_MAX || height > INT_MAX)
        return false;
    return tarn::planes::describePicture(static_cast<AVPixelFormat>(ffmpegPixelFormatOf(format)),
                                         static_cast<int>(width), static_cast<int>(height), shape);
}

// The whole decoded picture as libswscale reads (SwsSource) or writes (SwsTarget) it.
template <typename Frame, typename Picture>
bool decodedPicture(Frame& frame, Picture& picture)
{
    tarn::planes::PictureShape shape;
    Picture result;
    // Built in a local, so the caller's picture stays untouched when any plane fails.
    if (!viewPlanes(frame, shape, result.planes))
        return false;
    result.format = shape.format;
    result.width = shape.width;
    result.height = shape.height;
    result.range = frame.colorRange();
    picture = result;
    return true;
}

bool decodedSource(const DecodedFrame& frame, tarn::planes::SwsSource& picture)
{
    return decodedPicture(frame, picture);
}

bool decodedTarget(DecodedFrame& frame, tarn::planes::SwsTarget& picture)
{
    return decodedPicture(frame, picture);
}

}  // namespace tarncodecs::_private
