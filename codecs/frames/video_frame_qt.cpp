// VideoFrameQt: construction, copying and metadata.

#include <tarn/video_frame_qt.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "codecs/frames/frame_formats.h"
#include "codecs/planes/plane_geometry.h"

namespace tarn {
namespace {

// Byte count of a plane of `rows` lines of `bytesPerLine`; -1 (an allocation that fails cleanly) when it
// does not fit an int or a dimension is negative.
int planeBytes(int bytesPerLine, int rows)
{
    // A negative line size or row count cannot describe a plane, so it also gets the failing size.
    if (bytesPerLine < 0 || rows < 0)
        return -1;
    // The product is formed in 64 bits. For example, 1920 × 1080 gives 2073600, while 70000 ×
    // 40000 gives 2.8e9, which is above INT_MAX and so yields -1.
    const int64_t bytes = static_cast<int64_t>(bytesPerLine) * rows;
    return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}

// A refused plane gets a buffer whose allocation fails: the plane exists but cannot be mapped.
QVideoFrame alignedPlane(int width, int height, int bytesPerLine, uint32_t align, bool refused)
{
    return QVideoFrame(new MemoryVideoBuffer(refused ? -1 : planeBytes(bytesPerLine, height), bytesPerLine,
                                             static_cast<unsigned int>(planes::planeAlignment(align))),
                       QSize(width, height), QVideoFrame::Format_Y8);
}

}  // namespace

VideoFrameQt::VideoFrameQt() = default;

VideoFrameQt::~VideoFrameQt() = default;

VideoFrameQt::VideoFrameQt(VideoFrameQt&& other) noexcept = default;

// This is a member-wise copy. The plane members are QVideoFrame handles, which share their video
// buffers, so the copy shows the same pixels as other rather than a duplicate.
VideoFrameQt::VideoFrameQt(const VideoFrameQt& other)
    : m_planeY(other.m_planeY),
      m_planeU(other.m_planeU),
      m_planeV(other.m_planeV),
      m_planeA(other.m_planeA),
      m_useAlpha(true),
      m_separatePlanes(other.m_separatePlanes),
      m_format(other.m_format),
      m_scaleX(other.m_scaleX),
      m_scaleY(other.m_scaleY),
      m_id(other.m_id),
      m_attachedData(other.m_attachedData),
      m_streamId(other.m_streamId),
      m_image(other.m_image),
      m_decodingDurationNanoSecs(other.m_decodingDurationNanoSecs),
      m_viewName(other.m_viewName),
      m_maximalWidth(other.m_maximalWidth),
      m_maximalHeight(other.m_maximalHeight),
      m_colorRange(other.m_colorRange)
{
}

VideoFrameQt& VideoFrameQt::operator=(const VideoFrameQt& other)
{
    // Self-assignment returns at once.
    if (this == &other)
        return *this;
    m_planeY = other.m_planeY;
    m_planeU = other.m_planeU;
    m_planeV = other.m_planeV;
    m_planeA = other.m_planeA;
    m_separatePlanes = other.m_separatePlanes;
    m_format = other.m_format;
    m_scaleX = other.m_scaleX;
    m_scaleY = other.m_scaleY;
    m_id = other.m_id;
    m_attachedData = other.m_attachedData;
    m_viewName = other.m_viewName;
    m_streamId = other.m_streamId;
    m_image = other.m_image;
    m_decodingDurationNanoSecs = other.m_decodingDurationNanoSecs;
    m_colorRange = other.m_colorRange;
    return *this;
}

VideoFrameQt::VideoFrameQt(QImage& image, const VideoFrameQt& other)
    : m_id(other.m_id),
      m_streamId(other.m_streamId),
      m_image(other.m_image),
      m_decodingDurationNanoSecs(other.m_decodingDurationNanoSecs),
      m_imageClientSystemLoadTimeMSecsSinceEpoch(other.m_imageClientSystemLoadTimeMSecsSinceEpoch),
      m_viewName(other.m_viewName)
{
    // A null image leaves the Y plane invalid, so the result carries only the metadata copied from
    // other.
    if (image.isNull())
        return;
    const qsizetype bytes = image.sizeInBytes();
    // A byte size that does not fit the int the buffer takes also leaves the Y plane invalid.
    if (bytes > INT_MAX)
        return;
    // The Y plane points at image's own bits, with a pixel format derived from the image's format.
    m_planeY = QVideoFrame(new MemoryVideoBuffer(image.bits(), static_cast<int>(bytes), image.bytesPerLine(), nullptr,
                                                 0, false),
                           image.size(), QVideoFrame::pixelFormatFromImageFormat(image.format()));
}

// Only the image member is set; no plane is created.
VideoFrameQt::VideoFrameQt(const tarn::Image& image) : m_image(image) {}

// The pixel format is taken from the image even for a null image, while the Y plane is built only
// from a non-null one.
VideoFrameQt::VideoFrameQt(const QImage& image)
    : m_format(static_cast<TarnPixelFormat>(QVideoFrame::pixelFormatFromImageFormat(image.format())))
{
    if (!image.isNull())
        m_planeY = QVideoFrame(image);
}

VideoFrameQt::VideoFrameQt(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, const QVideoFrame& a,
                           TarnPixelFormat format)
    : m_planeY(y), m_planeU(u), m_planeV(v), m_planeA(a), m_useAlpha(true), m_separatePlanes(true), m_format(format)
{
}

// In the three-plane form the alpha plane is not set here, and map() skips the alpha plane when it
// is invalid.
VideoFrameQt::VideoFrameQt(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, TarnPixelFormat format)
    : m_planeY(y), m_planeU(u), m_planeV(v), m_separatePlanes(true), m_format(format)
{
}

VideoFrameQt::VideoFrameQt(const QVideoFrame& y) : m_planeY(y) {}

// QVideoFrame allocates bytes of its own memory for the single plane.
VideoFrameQt::VideoFrameQt(int bytes, const QSize& size, int bytesPerLine, QVideoFrame::PixelFormat format)
    : m_planeY(bytes, size, bytesPerLine, format)
{
}

// A negative align is clamped to 0 before it reaches the buffer.
VideoFrameQt::VideoFrameQt(int bytes, const QSize& size, int bytesPerLine, QVideoFrame::PixelFormat format, int align)
    : m_planeY(new MemoryVideoBuffer(bytes, bytesPerLine, static_cast<unsigned int>(std::max(align, 0))), size, format)
{
}

// With separatePlanes, the Y plane is allocated as 8-bit samples and the frame's format is kept in
// m_format. Without it, one packed plane of that format is made and construction stops there.
VideoFrameQt::VideoFrameQt(int bytes, const QSize& size, int bytesPerLine, TarnPixelFormat format, bool separatePlanes)
    : m_planeY(bytes, size, bytesPerLine,
               separatePlanes ? QVideoFrame::Format_Y8 : static_cast<QVideoFrame::PixelFormat>(format)),
      m_useAlpha(true),
      m_separatePlanes(separatePlanes),
      m_format(format)
{
    if (!separatePlanes)
        return;
    int planeBytesCount = bytes;
    QSize planeSize = size;
    int planeBytesPerLine = bytesPerLine;
    TarnPixelFormat planeFormat = format;
    // planeUVGeometry rewrites the four copies in place to the chroma plane's byte count, size,
    // line size and format. The planes after Y are all allocated with those rewritten values.
    planeUVGeometry(planeBytesCount, planeSize, planeBytesPerLine, planeFormat);
    const auto qtFormat = static_cast<QVideoFrame::PixelFormat>(planeFormat);
    m_planeU = QVideoFrame(planeBytesCount, planeSize, planeBytesPerLine, qtFormat);
    m_planeV = QVideoFrame(planeBytesCount, planeSize, planeBytesPerLine, qtFormat);
    m_planeA = QVideoFrame(planeBytesCount, planeSize, planeBytesPerLine, qtFormat);
}

VideoFrameQt::VideoFrameQt(int width, int height, TarnPixelFormat format, const BufferProperties& p)
    : m_useAlpha(true), m_separatePlanes(true), m_format(format)
{
    // A halved chroma line is half the luma line (not half the width), so luma line wishes carry over.
    const int chromaShiftX = planes::chromaShiftOf(frameops::planarLayoutOf(format)).x;
    // Luma lines are at least width bytes, widened to a requested bytesPerLineY. For example,
    // width 1920 with a wish of 2048 gives 2048, and halved chroma then gets a 1024-byte line
    // unless bytesPerLineU asks for more.
    const int lumaBytesPerLine = std::max(width, p.bytesPerLineY);
    // Without horizontal subsampling, the chroma line is at least width bytes, not the widened
    // luma line.
    const int chromaBytesPerLine =
        std::max(p.bytesPerLineU, chromaShiftX ? planes::chromaExtent(lumaBytesPerLine, chromaShiftX) : width);
    const int chromaWidth = planeUVWidth(format, width);
    const int chromaHeight = planeUVHeight(format, height);

    // A picture larger than the library handles anywhere gets no memory at all (not chroma planes of a
    // gigabyte beside a luma plane that could not be had).
    const bool refused = width > 0 && height > 0 && !planes::sizeAccepted(width, height);

    // A zero or negative dimension is not refused; planeBytes turns a negative one into -1. The
    // alpha plane takes the luma geometry.
    m_planeY = alignedPlane(width, height, lumaBytesPerLine, p.alignY, refused);
    m_planeU = alignedPlane(chromaWidth, chromaHeight, chromaBytesPerLine, p.alignU, refused);
    m_planeV = alignedPlane(chromaWidth, chromaHeight, chromaBytesPerLine, p.alignV, refused);
    m_planeA = alignedPlane(width, height, lumaBytesPerLine, p.alignA, refused);
}

// Each buffer becomes an 8-bit plane. U and V take the chroma size that planeUVSize derives from
// size and format, while Y and A take the full size.
VideoFrameQt::VideoFrameQt(QAbstractVideoBuffer* y, QAbstractVideoBuffer* u, QAbstractVideoBuffer* v,
                           QAbstractVideoBuffer* a, const QSize& size, TarnPixelFormat format)
    : m_planeY(y, size, QVideoFrame::Format_Y8),
      m_planeU(u, planeUVSize(size, format), QVideoFrame::Format_Y8),
      m_planeV(v, planeUVSize(size, format), QVideoFrame::Format_Y8),
      m_planeA(a, size, QVideoFrame::Format_Y8),
      m_useAlpha(true),
      m_separatePlanes(true),
      m_format(format)
{
}

VideoFrameQt::VideoFrameQt(QAbstractVideoBuffer* y, QAbstractVideoBuffer* u, QAbstractVideoBuffer* v,
                           const QSize& size, TarnPixelFormat format)
    : m_planeY(y, size, QVideoFrame::Format_Y8),
      m_planeU(u, planeUVSize(size, format), QVideoFrame::Format_Y8),
      m_planeV(v, planeUVSize(size, format), QVideoFrame::Format_Y8),
      m_separatePlanes(true),
      m_format(format)
{
}

VideoFrameQt::VideoFrameQt(QAbstractVideoBuffer* buffer, const QSize& size, QVideoFrame::PixelFormat format)
    : m_planeY(buffer, size, format)
{
}

// Returns out so the call can be used inline.
QByteArray& VideoFrameQt::attachedData(QByteArray& out) const
{
    out = m_attachedData;
    return out;
}

// Marks the image as assigned, which keeps isNull() false even without pixel planes and even when
// image itself is null.
void VideoFrameQt::setImage(const tarn::Image& image)
{
    m_image = image;
    m_imageAssigned = true;
}

VideoFrameQt::TarnPixelFormat VideoFrameQt::pixelFormat() const
{
    // Separate planes are each stored as Format_Y8, so the frame's format is the recorded one; a
    // packed frame reports its Y plane's format.
    if (m_separatePlanes)
        return m_format;
    return static_cast<TarnPixelFormat>(m_planeY.pixelFormat());
}

bool VideoFrameQt::isNull() const
{
    // The frame is null only when there is neither a valid Y plane nor an assigned image.
    return !m_planeY.isValid() && !m_imageAssigned;
}

}  // namespace tarn
