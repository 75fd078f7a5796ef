/*
 * Turns mapped QVideoFrame planes and QImages into plane views that carry their bounds, and cuts a
 * frame's three planes to a rectangle as a libswscale source or target. Reading needs only a
 * mapping, while writing needs a WriteOnly mapping. framePicture takes a view of each whole plane,
 * cutPicture windows each one to the luma or chroma rectangle, and cutFramePicture adds format,
 * size and colour range.
 */
#include "codecs/frames/plane_access.h"

#include <algorithm>
#include <cstdint>

#include <tarn/video_frame_qt.h>

namespace tarn::frameops {
namespace {

template <typename View, typename Byte>
View viewOver(Byte* bits, const QVideoFrame& plane)
{
    // A null pointer or a negative mapped byte count gives an empty view. Otherwise the view
    // records the mapped byte count, which later windows are checked against.
    if (!bits || plane.mappedBytes() < 0)
        return View();
    return View::inBuffer(bits, plane.mappedBytes(), plane.bytesPerLine(), plane.width(), plane.height());
}

// Views of Y, U and V cut to a luma rectangle and its chroma rectangle in `layout`.
template <typename View>
bool cutPicture(const View (&whole)[3], AVPixelFormat layout, int x, int y, int w, int h, View (&out)[4],
                planes::PictureShape& shape)
{
    // Fails on a negative origin, on a size describePicture rejects, or on a layout that does not
    // have exactly three planes.
    if (x < 0 || y < 0 || !planes::describePicture(layout, w, h, shape) || shape.planeCount != 3)
        return false;
    const planes::ChromaShift shift = planes::chromaShiftOf(layout);
    for (int i = 0; i < 3; ++i) {
        const bool chroma = i > 0;
        // Chroma planes start at the luma origin scaled by the layout's shift; window sizes come
        // from describePicture's plane shapes for w x h.
        const int left = chroma ? planes::chromaPosition(x, shift.x) : x;
        const int top = chroma ? planes::chromaPosition(y, shift.y) : y;
        out[i] = whole[i].window(left, top, shape.planes[i].rowBytes, shape.planes[i].rows);
        // A window that tests false fails the whole cut, leaving the entries already written in
        // out set.
        if (!out[i])
            return false;
    }
    return true;
}

}  // namespace

bool mapPlane(QVideoFrame& plane, QAbstractVideoBuffer::MapMode mode)
{
    const QVideoFrame::PixelFormat format = plane.pixelFormat();
    const int height = plane.height();
    // Planes too short for their format are refused before mapping: YUV420P and YV12 need at least
    // two rows.
    if (((format == QVideoFrame::Format_YUV420P || format == QVideoFrame::Format_YV12) && height < 2) ||
        (format == QVideoFrame::Format_YUV422P && height < 1))
        return false;
    return plane.map(mode);
}

planes::PlaneView readView(const QVideoFrame& plane)
{
    return viewOver<planes::PlaneView>(plane.bits(), plane);
}

planes::MutablePlaneView writeView(const QVideoFrame& plane)
{
    // A read-only mapping gives an empty view, so fills and targets on it do nothing.
    if (!(plane.mapMode() & QAbstractVideoBuffer::WriteOnly))
        return planes::MutablePlaneView();
    QVideoFrame shared(plane);  // the same mapping; gives the writable pointer
    return viewOver<planes::MutablePlaneView>(shared.bits(), plane);
}

planes::PlaneView mappedBlock(const QVideoFrame& plane)
{
    const int bytes = plane.mappedBytes();
    // The whole mapping as a single row: row bytes, stride and size are all the mapped byte count.
    return planes::PlaneView::inBuffer(plane.bits(), bytes, bytes, bytes, 1);
}

planes::PlaneView imageView(const QImage& image)
{
    if (image.isNull())
        return planes::PlaneView();
    // Row bytes are width times whole bytes per pixel; a 100-pixel row at depth 32 gives 400.
    return planes::PlaneView::inBuffer(image.constBits(), image.sizeInBytes(), image.bytesPerLine(),
                                       static_cast<int64_t>(image.width()) * (image.depth() / 8), image.height());
}

planes::MutablePlaneView imageView(QImage& image)
{
    if (image.isNull())
        return planes::MutablePlaneView();
    uchar* bits = image.bits();  // detaches a shared image first
    return planes::MutablePlaneView::inBuffer(bits, image.sizeInBytes(), image.bytesPerLine(),
                                              static_cast<int64_t>(image.width()) * (image.depth() / 8),
                                              image.height());
}

namespace {

// The w x h rectangle at (x, y) of a frame's three planes as a libswscale picture (SwsSource or SwsTarget)
// in the frame's colour range.
template <typename View, typename Picture>
bool cutFramePicture(const VideoFrameQt& frame, const View (&whole)[3], AVPixelFormat layout, int x, int y, int w,
                     int h, Picture& picture)
{
    View cut[4];
    planes::PictureShape shape;
    if (!cutPicture(whole, layout, x, y, w, h, cut, shape))
        return false;
    // Reset first, so fields not set here hold defaults rather than values from an earlier cut.
    picture = Picture();
    picture.format = layout;
    picture.width = w;
    picture.height = h;
    picture.range = frame.colorRange();
    for (int i = 0; i < 3; ++i)
        picture.planes[i] = cut[i];
    return true;
}

}  // namespace

bool framePicture(const VideoFrameQt& frame, AVPixelFormat layout, int x, int y, int w, int h,
                  planes::SwsSource& picture)
{
    const planes::PlaneView whole[3] = {readView(frame.qVideoFrameY()), readView(frame.qVideoFrameU()),
                                        readView(frame.qVideoFrameV())};
    return cutFramePicture(frame, whole, layout, x, y, w, h, picture);
}

bool framePicture(const VideoFrameQt& frame, AVPixelFormat layout, int x, int y, int w, int h, bool paddingWritable,
                  planes::SwsTarget& picture)
{
    planes::MutablePlaneView whole[3] = {writeView(frame.qVideoFrameY()), writeView(frame.qVideoFrameU()),
                                         writeView(frame.qVideoFrameV())};
    if (paddingWritable) {
        for (planes::MutablePlaneView& plane : whole)
            plane = plane.withPaddingWritable();
    }
    return cutFramePicture(frame, whole, layout, x, y, w, h, picture);
}

// A negative position counts back from the far edge, clamped in 64 bits: -10 with extent 100 gives
// 90.
int fromFarEdge(int position, int extent)
{
    if (position >= 0)
        return position;
    return static_cast<int>(std::clamp<int64_t>(int64_t{position} + extent, INT32_MIN, INT32_MAX));
}

void fillPlaneClipped(const QVideoFrame& plane, int x, int y, int w, int h, unsigned char value)
{
    const planes::MutablePlaneView view = writeView(plane);
    if (!view)
        return;
    // Clipped in 64 bits so that x + w cannot overflow: x = -5 and w = 20 on a 10-byte row gives
    // columns 0 to 10.
    const int64_t left = std::max(x, 0);
    const int64_t top = std::max(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + w, view.rowBytes());
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + h, view.rows());
    // A rectangle wholly outside the plane, or of zero or negative size, writes nothing.
    if (right <= left || bottom <= top)
        return;
    planes::fillRows(view.window(left, top, right - left, bottom - top), value);
}

}  // namespace tarn::frameops
