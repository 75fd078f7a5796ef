// Rectangle fills of a mapped frame in YUV or RGB, and the small metadata operations.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>
#include <cstdint>

#include "codecs/frames/color_bt601.h"
#include "codecs/frames/frame_formats.h"
#include "codecs/frames/plane_access.h"
#include "codecs/planes/plane_geometry.h"

namespace tarn {

void VideoFrameQt::fill(int y, int u, int v, int x, int top, int w, int h)
{
    const int planeWidth = m_planeY.width();
    const int planeHeight = m_planeY.height();
    const int x0 = std::max(x, 0);
    const int y0 = std::max(top, 0);
    if (x0 >= planeWidth || y0 >= planeHeight)
        return;
    const int width = (w < 1 || static_cast<int64_t>(x0) + w > planeWidth) ? planeWidth - x0 : w;
    const int height = (h < 1 || static_cast<int64_t>(y0) + h > planeHeight) ? planeHeight - y0 : h;
    frameops::fillPlaneClipped(m_planeY, x0, y0, width, height, static_cast<unsigned char>(y));

    // Where the format halves the chroma, both the start and the size of the chroma rectangle round up.
    const planes::ChromaShift shift = planes::chromaShiftOf(frameops::planarLayoutOf(m_format));
    const int chromaX = planes::chromaExtent(x0, shift.x);
    const int chromaY = planes::chromaExtent(y0, shift.y);
    const int chromaW = planes::chromaExtent(width, shift.x);
    const int chromaH = planes::chromaExtent(height, shift.y);
    // Clipped to the chroma planes: a rectangle ending at an odd luma edge would otherwise reach one
    // chroma sample past the plane.
    frameops::fillPlaneClipped(m_planeU, chromaX, chromaY, chromaW, chromaH, static_cast<unsigned char>(u));
    frameops::fillPlaneClipped(m_planeV, chromaX, chromaY, chromaW, chromaH, static_cast<unsigned char>(v));
}

void VideoFrameQt::fill(unsigned int rgb, const QRect& rect)
{
    const unsigned int yuv = frameops::rgbToYuvBt601(rgb, m_colorRange);
    fill((yuv >> 16) & 0xFF, (yuv >> 8) & 0xFF, yuv & 0xFF, rect.x(), rect.y(), rect.width(), rect.height());
}

void VideoFrameQt::fill(QColor color, const QRect& rect)
{
    fill(static_cast<unsigned int>(color.rgb()), rect);
}

void VideoFrameQt::fillRgb(unsigned int rgb, const tarn::Rect& rect)
{
    const unsigned int yuv = frameops::rgbToYuvBt601(rgb, m_colorRange);
    fill((yuv >> 16) & 0xFF, (yuv >> 8) & 0xFF, yuv & 0xFF, rect.x, rect.y, rect.width, rect.height);
}

void VideoFrameQt::fillYuv(unsigned int yuv, const tarn::Rect& rect)
{
    fill((yuv >> 16) & 0xFF, (yuv >> 8) & 0xFF, yuv & 0xFF, rect.x, rect.y, rect.width, rect.height);
}

namespace {

// One plane in its own coordinates; a width or height below 1 reaches the edge. Clipped to the plane so
// that a rectangle reaching outside writes only the part inside.
void fillOnePlane(const QVideoFrame& plane, unsigned char value, const tarn::Rect& rect)
{
    const int64_t width = rect.width < 1 ? int64_t{plane.width()} - rect.x : rect.width;
    const int64_t height = rect.height < 1 ? int64_t{plane.height()} - rect.y : rect.height;
    frameops::fillPlaneClipped(plane, rect.x, rect.y, static_cast<int>(std::min<int64_t>(width, INT32_MAX)),
                               static_cast<int>(std::min<int64_t>(height, INT32_MAX)), value);
}

}  // namespace

void VideoFrameQt::fillY(unsigned char value, const tarn::Rect& rect)
{
    fillOnePlane(m_planeY, value, rect);
}

void VideoFrameQt::fillU(unsigned char value, const tarn::Rect& rect)
{
    fillOnePlane(m_planeU, value, rect);
}

void VideoFrameQt::fillV(unsigned char value, const tarn::Rect& rect)
{
    fillOnePlane(m_planeV, value, rect);
}

void VideoFrameQt::applyFrame(int, int, const VideoFrameQt&, unsigned char, double) {}

void VideoFrameQt::setSomeParametersFrom(const VideoFrameQt& other)
{
    m_id = other.m_id;
    m_attachedData = other.m_attachedData;
    m_viewName = other.m_viewName;
    m_streamId = other.m_streamId;
    m_image = other.m_image;
    m_decodingDurationNanoSecs = other.m_decodingDurationNanoSecs;
    m_colorRange = other.m_colorRange;
}

void VideoFrame::fillRgb(unsigned int rgb, const tarn::Rect& rect)
{
    if (d)
        d->fillRgb(rgb, rect);
}

void VideoFrame::fillYuv(unsigned int yuv, const tarn::Rect& rect)
{
    if (!d)
        return;
    tarn::Rect clipped = rect;
    clipped.x = std::max(clipped.x, 0);
    clipped.y = std::max(clipped.y, 0);
    // In 64 bits: a hostile frame may report any size.
    const auto clampToInt = [](int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    if (static_cast<int64_t>(clipped.x) + clipped.width > width())
        clipped.width = clampToInt(int64_t{width()} - clipped.x);
    if (static_cast<int64_t>(clipped.y) + clipped.height > height())
        clipped.height = clampToInt(int64_t{height()} - clipped.y);
    d->fillYuv(yuv, clipped);
}

void VideoFrame::fillY(unsigned char value, const tarn::Rect& rect)
{
    if (d)
        d->fillY(value, rect);
}

void VideoFrame::fillU(unsigned char value, const tarn::Rect& rect)
{
    if (d)
        d->fillU(value, rect);
}

void VideoFrame::fillV(unsigned char value, const tarn::Rect& rect)
{
    if (d)
        d->fillV(value, rect);
}

}  // namespace tarn
