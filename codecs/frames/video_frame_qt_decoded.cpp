// VideoFrameQt over a back end's decoded picture.

#include <tarn/video_frame_qt.h>

#include <climits>
#include <cstdint>

#include "codecs/planes/plane_view.h"

namespace tarn {
namespace {

using SharedDecodedFrame = std::shared_ptr<tarncodecs::DecodedFrame>;

// A Format_Y8 plane over one decoded plane, without copying. The buffer's deleter holds a reference to the
// decoded frame, so the memory lives as long as any QVideoFrame (in any copy of the frame) shows it.
// A plane whose buffer cannot hold its geometry gives an invalid QVideoFrame rather than a view that
// reads past its memory.
QVideoFrame borrowedPlane(const SharedDecodedFrame& owner, int index, const QSize& size)
{
    const tarncodecs::Plane& plane = owner->plane(index);
    const tarncodecs::Buffer* buffer = plane.data.get();
    if (!buffer || !buffer->data())
        return QVideoFrame();
    // The plane's rows must lie inside its buffer, and its size must be one a mapping can report.
    if (buffer->size() > INT_MAX ||
        !planes::PlaneView::inBuffer(buffer->data(), buffer->size(), plane.stride, size.width(), size.height()))
        return QVideoFrame();
    const auto stride = static_cast<int>(plane.stride);
    auto* memory = new MemoryVideoBuffer(buffer->data(), static_cast<int>(buffer->size()), stride,
                                         [owner](unsigned char*) {});
    return QVideoFrame(memory, size, QVideoFrame::Format_Y8);
}

VideoFrameQt::TarnPixelFormat formatOf(tarncodecs::DecodedPixelFormat format)
{
    switch (format) {
    case tarncodecs::PixelYUV420P: return VideoFrameQt::Format_YUV420P;
    case tarncodecs::PixelYUV422P: return VideoFrameQt::Format_YUV422P;
    default: return VideoFrameQt::Format_Invalid;
    }
}

int clampedDimension(uint32_t value)
{
    return value > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

}  // namespace

VideoFrameQt::VideoFrameQt(tarncodecs::DecodedFrame&& decoded)
    : m_format(formatOf(decoded.pixelFormat())),
      m_decodedFrame(std::make_shared<tarncodecs::DecodedFrame>(std::move(decoded))),
      m_colorRange(m_decodedFrame->colorRange())
{
    const QSize size(clampedDimension(m_decodedFrame->width()), clampedDimension(m_decodedFrame->height()));
    m_planeY = borrowedPlane(m_decodedFrame, 0, size);
    const QSize chromaSize = planeUVSize(size, m_format);
    if (m_decodedFrame->plane(1).data && m_decodedFrame->plane(1).data->size() != 0) {
        m_separatePlanes = true;
        m_planeU = borrowedPlane(m_decodedFrame, 1, chromaSize);
    }
    if (m_decodedFrame->plane(2).data && m_decodedFrame->plane(2).data->size() != 0)
        m_planeV = borrowedPlane(m_decodedFrame, 2, chromaSize);
}

}  // namespace tarn
