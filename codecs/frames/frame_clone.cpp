// Deep copies of a frame (clone): every plane into a new aligned buffer, with the frame's metadata.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <QDebug>

#include "codecs/frames/plane_access.h"
#include "codecs/planes/plane_geometry.h"

namespace tarn {
namespace {

// Copies one plane into a new MemoryVideoBuffer. One-byte planes (Format_Y8, what separate-plane frames
// hold) get lines of the width rounded up to the alignment (at least `minBytesPerLine`); a plane in any
// other Qt format (a single-plane RGB or packed-YUV frame) is copied byte for byte with its own line width,
// so no part of a multi-byte pixel row is lost. A plane whose geometry does not fit the memory it maps
// cannot be read, and gives an invalid plane.
QVideoFrame clonePlane(const QVideoFrame& planeIn, int align, int minBytesPerLine, bool mapIfNeeded)
{
    QVideoFrame source(planeIn);
    if (!source.isValid())
        return QVideoFrame();
    if (!source.isMapped()) {
        if (!mapIfNeeded)
            return QVideoFrame();
        if (!frameops::mapPlane(source, QAbstractVideoBuffer::ReadOnly)) {
            qDebug() << "Cannot map source QVideoFrame while cloning";
            return QVideoFrame();
        }
    }
    // The source is left unmapped on every way out, even when the caller had mapped it (one unmap undoes
    // the caller's map, or this function's).
    struct UnmapOnExit {
        QVideoFrame& plane;
        ~UnmapOnExit() { plane.unmap(); }
    } unmapSource{source};

    const bool oneBytePerSample = source.pixelFormat() == QVideoFrame::Format_Y8;
    const planes::PlaneView from = oneBytePerSample ? frameops::readView(source) : frameops::mappedBlock(source);
    if (!from)
        return QVideoFrame();
    const int alignment = planes::planeAlignment(align);
    int64_t lineBytes;
    int64_t totalBytes;
    if (oneBytePerSample) {
        const int64_t rounded = (static_cast<int64_t>(from.rowBytes()) + alignment - 1) / alignment * alignment;
        lineBytes = std::max<int64_t>(minBytesPerLine, rounded);
        totalBytes = lineBytes * from.rows();
    } else {
        lineBytes = std::max(source.bytesPerLine(), 0);
        totalBytes = from.rowBytes();
    }
    if (totalBytes > INT32_MAX - alignment || lineBytes > INT32_MAX)
        return QVideoFrame();

    QVideoFrame result(new MemoryVideoBuffer(static_cast<int>(totalBytes), static_cast<int>(lineBytes),
                                             static_cast<unsigned>(alignment)),
                       source.size(), source.pixelFormat());
    if (!result.map(QAbstractVideoBuffer::WriteOnly)) {
        qDebug() << "Cannot map output QVideoFrame while cloning";
        return QVideoFrame();
    }
    const planes::MutablePlaneView to =
        oneBytePerSample ? frameops::writeView(result)
                         : planes::MutablePlaneView::inBuffer(result.bits(), totalBytes, totalBytes, totalBytes, 1);
    const bool copied = planes::copyRows(from, to);
    result.unmap();
    return copied ? result : QVideoFrame();
}

}  // namespace

// A single-plane frame stays single-plane (its Qt format is its pixel format); a separate-plane frame
// keeps its planar format.
static VideoFrameQt assembleClone(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v,
                                  const QVideoFrame& a, bool separatePlanes, VideoFrameQt::TarnPixelFormat format)
{
    if (!separatePlanes)
        return VideoFrameQt(y);
    return VideoFrameQt(y, u, v, a, format);
}

VideoFrameQt VideoFrameQt::clone(const BufferProperties& p) const
{
    const QVideoFrame y = clonePlane(m_planeY, static_cast<int>(std::min<uint32_t>(p.alignY, INT32_MAX)),
                                     p.bytesPerLineY, true);
    const QVideoFrame u = clonePlane(m_planeU, static_cast<int>(std::min<uint32_t>(p.alignU, INT32_MAX)),
                                     p.bytesPerLineU, true);
    const QVideoFrame v = clonePlane(m_planeV, static_cast<int>(std::min<uint32_t>(p.alignV, INT32_MAX)),
                                     p.bytesPerLineV, true);
    const QVideoFrame a = p.skipAlpha ? QVideoFrame()
                                      : clonePlane(m_planeA, static_cast<int>(std::min<uint32_t>(p.alignA, INT32_MAX)),
                                                   p.bytesPerLineA, true);
    VideoFrameQt result = assembleClone(y, u, v, a, m_separatePlanes, m_format);
    result.setColorRange(m_colorRange);
    result.setScale(m_scaleX, m_scaleY);
    result.setAttachedData(m_attachedData);
    result.setViewName(m_viewName);
    result.setId(m_id);
    result.setStreamId(m_streamId);
    result.setImage(m_image);
    result.setDecodingDurationNanoSecs(m_decodingDurationNanoSecs);
    return result;
}

VideoFrameQt VideoFrameQt::clone(int align, bool withAlpha) const
{
    const QVideoFrame y = clonePlane(m_planeY, align, 0, true);
    const QVideoFrame u = clonePlane(m_planeU, align, 0, true);
    const QVideoFrame v = clonePlane(m_planeV, align, 0, true);
    // The alpha plane only when it is mapped already.
    const QVideoFrame a = withAlpha ? clonePlane(m_planeA, align, 0, false) : QVideoFrame();
    VideoFrameQt result = assembleClone(y, u, v, a, m_separatePlanes, m_format);
    result.setColorRange(m_colorRange);
    result.setScale(m_scaleX, m_scaleY);
    result.setAttachedData(m_attachedData);
    result.setId(m_id);
    result.setStreamId(m_streamId);
    result.setImage(m_image);
    result.setDecodingDurationNanoSecs(m_decodingDurationNanoSecs);
    return result;
}

VideoFrame VideoFrame::clone(const BufferProperties& properties) const
{
    if (!d)
        return VideoFrame();
    return fromImplementation(d->clone(properties));
}

VideoFrame VideoFrame::clone(int align, bool withAlpha) const
{
    if (!d)
        return VideoFrame();
    return fromImplementation(d->clone(align, withAlpha));
}

}  // namespace tarn
