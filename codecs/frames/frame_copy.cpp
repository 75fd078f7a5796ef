// Cropped copies of a frame (copy): a rectangle of every plane into new aligned buffers, optionally with
// the parts outside the source filled (black luma and alpha, neutral chroma).

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/frames/plane_access.h"

namespace tarn {
namespace {

bool halvesChromaWidth(VideoFrameQt::TarnPixelFormat format)
{
    return format == VideoFrameQt::Format_YUV420P || format == VideoFrameQt::Format_YUV422P;
}

struct ChromaRect {
    int x, y, w, h;
};

// The chroma rectangle of a luma rectangle: positions round down, sizes up, as the planes themselves are
// sized, so a copy of an odd-sized picture has chroma planes that cover it.
ChromaRect chromaRectOf(VideoFrameQt::TarnPixelFormat format, int x, int y, int w, int h)
{
    const bool halveWidth = halvesChromaWidth(format);
    const bool halveHeight = format == VideoFrameQt::Format_YUV420P;
    ChromaRect r;
    r.x = halveWidth ? x / 2 : x;
    r.w = halveWidth ? static_cast<int>((static_cast<int64_t>(w) + 1) / 2) : w;
    r.y = halveHeight ? y / 2 : y;
    r.h = halveHeight ? static_cast<int>((static_cast<int64_t>(h) + 1) / 2) : h;
    return r;
}

// Smallest line width of a chroma plane in a copy: what the caller asked for, but at least the plane's
// samples per row (half the luma line where the format halves the width).
int minChromaLine(VideoFrameQt::TarnPixelFormat format, int w, int bytesPerLineY, int requested)
{
    const int lumaLine = std::max(w, bytesPerLineY);
    return halvesChromaWidth(format) ? std::max(requested, static_cast<int>((static_cast<int64_t>(lumaLine) + 1) / 2))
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
    if (mappedHere && !plane.map(QAbstractVideoBuffer::ReadOnly))
        return QVideoFrame();

    const int64_t line = std::max<int64_t>(w, minBytesPerLine);
    const int alignment = frameops::normalisedAlignment(align);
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

    const int sourceWidth = plane.width();
    const int sourceHeight = plane.height();
    int rowsCopied = 0;
    if (sourceWidth > 0 && sourceHeight > 0 && x >= 0 && y >= 0 && x < sourceWidth && y < sourceHeight) {
        int rows = std::min<int64_t>(h, static_cast<int64_t>(sourceHeight) - y);
        const int columns = std::min<int64_t>(w, static_cast<int64_t>(sourceWidth) - x);
        // Only rows the mapped memory really holds.
        while (rows > 0 && !frameops::planeBytesCover(plane, x, y, columns, rows))
            --rows;
        const uchar* from = plane.bits() + static_cast<int64_t>(y) * plane.bytesPerLine() + x;
        for (int r = 0; r < rows; ++r) {
            std::memcpy(start + r * line, from + static_cast<int64_t>(r) * plane.bytesPerLine(),
                        static_cast<size_t>(columns));
            if (fill >= 0 && columns < w)
                std::memset(start + r * line + columns, fill, static_cast<size_t>(w - columns));
        }
        rowsCopied = rows;
    }
    if (fill >= 0) {
        for (int r = rowsCopied; r < h; ++r)
            std::memset(start + r * line, fill, static_cast<size_t>(w));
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
    return VideoFrameQt(planeY, planeU, planeV, planeA, format);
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
    return VideoFrameQt(planeY, planeU, planeV, format);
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
