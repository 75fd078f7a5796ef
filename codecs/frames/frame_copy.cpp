// Cropped copies of a frame (copy): a rectangle of every plane into new aligned buffers, optionally with
// the parts outside the source filled (black luma and alpha, neutral chroma).

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/frames/plane_access.h"
#include "codecs/planes/plane_geometry.h"

namespace tarn {
namespace {

struct ChromaRect {
    int x, y, w, h;
};

// The chroma rectangle of a luma rectangle: positions round down, sizes up, as the planes themselves are
// sized, so a copy of an odd-sized picture has chroma planes that cover it.
ChromaRect chromaRectOf(VideoFrameQt::TarnPixelFormat format, int x, int y, int w, int h)
{
    return {VideoFrameQt::xPosPlaneUV(format, x), VideoFrameQt::yPosPlaneUV(format, y),
            VideoFrameQt::planeUVWidth(format, w), VideoFrameQt::planeUVHeight(format, h)};
}

// Smallest line width of a chroma plane in a copy: what the caller asked for, but at least the plane's
// samples per row (half the luma line where the format halves the width).
int minChromaLine(VideoFrameQt::TarnPixelFormat format, int w, int bytesPerLineY, int requested)
{
    const int lumaLine = std::max(w, bytesPerLineY);
    return VideoFrameQt::horizontalDecimationUV(format) > 1
               ? std::max(requested, VideoFrameQt::planeUVWidth(format, lumaLine))
               : std::max(w, requested);
}

}  // namespace

QVideoFrame VideoFrameQt::copy(const QVideoFrame& planeIn, int x, int y, int w, int h, int minBytesPerLine,
                               int align, int fill) const
{
    QVideoFrame plane(planeIn);
    if (w < 1 || h < 1 || !plane.isValid())
        return QVideoFrame();
    const bool mappedHere = !plane.isMapped();
    if (mappedHere && !frameops::mapPlane(plane, QAbstractVideoBuffer::ReadOnly))
        return QVideoFrame();

    const int64_t line = std::max<int64_t>(w, minBytesPerLine);
    const int alignment = planes::planeAlignment(align);
    const int64_t usable = line * h;
    const int64_t blockBytes = usable + alignment - 1;
    unsigned char* block = nullptr;
    if (blockBytes <= INT32_MAX) {
        // Zeroed rather than left as allocated: uncovered bytes must never show old heap contents.
        block = new (std::nothrow) unsigned char[static_cast<size_t>(blockBytes)]();
    }
    if (!block) {
        if (mappedHere)
            plane.unmap();
        return QVideoFrame();
    }
    unsigned char* start = block + MemoryVideoBuffer::offsetPointerToPower2(block, alignment);
    const planes::MutablePlaneView target = planes::MutablePlaneView::over(start, block + blockBytes, line, w, h);

    // The part of the rectangle that lies inside the source plane, when the plane fits its memory at all
    // (a plane that does not is treated as holding nothing).
    const planes::PlaneView source = frameops::readView(plane);
    int rowsCopied = 0;
    int columnsCopied = 0;
    if (source && x >= 0 && y >= 0 && x < source.rowBytes() && y < source.rows()) {
        rowsCopied = static_cast<int>(std::min<int64_t>(h, int64_t{source.rows()} - y));
        columnsCopied = static_cast<int>(std::min<int64_t>(w, int64_t{source.rowBytes()} - x));
        planes::copyRows(source.window(x, y, columnsCopied, rowsCopied), target.window(0, 0, columnsCopied, rowsCopied));
    }
    if (fill >= 0) {
        const auto value = static_cast<uint8_t>(fill);
        planes::fillRows(target.window(columnsCopied, 0, w - columnsCopied, rowsCopied), value);
        planes::fillRows(target.window(0, rowsCopied, w, h - rowsCopied), value);
    }
    if (mappedHere)
        plane.unmap();

    auto* buffer = new MemoryVideoBuffer(start, static_cast<int>(usable), static_cast<int>(line), block,
                                         static_cast<int>(blockBytes), true);
    return QVideoFrame(buffer, QSize(w, h), QVideoFrame::Format_Y8);
}

VideoFrameQt VideoFrameQt::copyA(int x, int y, int w, int h, int bytesPerLineY, int bytesPerLineU,
                                 int bytesPerLineV, int bytesPerLineA, int align, bool fillOutside) const
{
    const TarnPixelFormat format = pixelFormat();
    const int lumaFill = fillOutside ? 0 : -1;
    const int chromaFill = fillOutside ? 128 : -1;
    const QVideoFrame planeY = copy(m_planeY, x, y, w, h, std::max(bytesPerLineY, w), align, lumaFill);
    const QVideoFrame planeA = copy(m_planeA, x, y, w, h, std::max(bytesPerLineA, w), align, lumaFill);
    const ChromaRect c = chromaRectOf(format, x, y, w, h);
    const QVideoFrame planeU =
        copy(m_planeU, c.x, c.y, c.w, c.h, minChromaLine(format, w, bytesPerLineY, bytesPerLineU), align, chromaFill);
    const QVideoFrame planeV =
        copy(m_planeV, c.x, c.y, c.w, c.h, minChromaLine(format, w, bytesPerLineY, bytesPerLineV), align, chromaFill);
    // The copied samples keep their levels, so the copy says the same range.
    VideoFrameQt result(planeY, planeU, planeV, planeA, format);
    result.setColorRange(m_colorRange);
    return result;
}

VideoFrameQt VideoFrameQt::copy(int x, int y, int w, int h, int bytesPerLineY, int bytesPerLineU, int bytesPerLineV,
                                int align, bool fillOutside) const
{
    const TarnPixelFormat format = pixelFormat();
    const int lumaFill = fillOutside ? 0 : -1;
    const int chromaFill = fillOutside ? 128 : -1;
    const QVideoFrame planeY = copy(m_planeY, x, y, w, h, std::max(bytesPerLineY, w), align, lumaFill);
    const ChromaRect c = chromaRectOf(format, x, y, w, h);
    const QVideoFrame planeU =
        copy(m_planeU, c.x, c.y, c.w, c.h, minChromaLine(format, w, bytesPerLineY, bytesPerLineU), align, chromaFill);
    const QVideoFrame planeV =
        copy(m_planeV, c.x, c.y, c.w, c.h, minChromaLine(format, w, bytesPerLineY, bytesPerLineV), align, chromaFill);
    VideoFrameQt result(planeY, planeU, planeV, format);
    result.setColorRange(m_colorRange);
    return result;
}

VideoFrameQt VideoFrameQt::copy(int x, int y, int w, int h, const BufferProperties& p, bool fillOutside) const
{
    return copyA(x, y, w, h, p.bytesPerLineY, p.bytesPerLineU, p.bytesPerLineV, p.bytesPerLineA,
                 static_cast<int>(std::min<uint32_t>(p.alignY, INT32_MAX)), fillOutside);
}

VideoFrameQt VideoFrameQt::copy(const QRect& rect, const BufferProperties& p, bool fillOutside) const
{
    return copy(rect.x(), rect.y(), rect.width(), rect.height(), p, fillOutside);
}

VideoFrame VideoFrame::copy(int x, int y, int w, int h, const BufferProperties& properties, bool fillOutside) const
{
    if (!d)
        return VideoFrame();
    return fromImplementation(d->copy(x, y, w, h, properties, fillOutside));
}

}  // namespace tarn
