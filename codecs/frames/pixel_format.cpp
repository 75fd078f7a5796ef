/*
 * Names pixel formats and derives chroma-plane geometry. Names come from a linear search of a
 * fixed table. Chroma sizes and positions come from the subsampling shift of a format's FFmpeg
 * separate-plane layout, so a format without such a layout keeps luma geometry. The VideoFrame
 * statics forward here, and planeUVGeometry rewrites a YUV420P plane description into one of its
 * chroma planes.
 */
#include <tarn/pixel_format.h>
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include "codecs/frames/frame_formats.h"
#include "codecs/planes/plane_geometry.h"

namespace tarn {
namespace {

struct FormatName {
    TarnPixelFormat format;
    const char* name;
};

// Pairs each value with its enumerator name; a value absent from the table gets the fallback text
// in pixelFormatName.
constexpr FormatName kFormatNames[] = {
    {PixelFormats::Format_Invalid, "Format_Invalid"},
    {PixelFormats::Format_ARGB32, "Format_ARGB32"},
    {PixelFormats::Format_ARGB32_Premultiplied, "Format_ARGB32_Premultiplied"},
    {PixelFormats::Format_RGB32, "Format_RGB32"},
    {PixelFormats::Format_RGB24, "Format_RGB24"},
    {PixelFormats::Format_RGB565, "Format_RGB565"},
    {PixelFormats::Format_RGB555, "Format_RGB555"},
    {PixelFormats::Format_ARGB8565_Premultiplied, "Format_ARGB8565_Premultiplied"},
    {PixelFormats::Format_BGRA32_Premultiplied, "Format_BGRA32_Premultiplied"},
    {PixelFormats::Format_BGR32, "Format_BGR32"},
    {PixelFormats::Format_BGR24, "Format_BGR24"},
    {PixelFormats::Format_BGR565, "Format_BGR565"},
    {PixelFormats::Format_BGR555, "Format_BGR555"},
    {PixelFormats::Format_BGRA5658_Premultiplied, "Format_BGRA5658_Premultiplied"},
    {PixelFormats::Format_AYUV444, "Format_AYUV444"},
    {PixelFormats::Format_AYUV444_Premultiplied, "Format_AYUV444_Premultiplied"},
    {PixelFormats::Format_YUV444, "Format_YUV444"},
    {PixelFormats::Format_YUV420P, "Format_YUV420P"},
    {PixelFormats::Format_YV12, "Format_YV12"},
    {PixelFormats::Format_UYVY, "Format_UYVY"},
    {PixelFormats::Format_YUYV, "Format_YUYV"},
    {PixelFormats::Format_NV12, "Format_NV12"},
    {PixelFormats::Format_NV21, "Format_NV21"},
    {PixelFormats::Format_IMC1, "Format_IMC1"},
    {PixelFormats::Format_IMC2, "Format_IMC2"},
    {PixelFormats::Format_IMC3, "Format_IMC3"},
    {PixelFormats::Format_IMC4, "Format_IMC4"},
    {PixelFormats::Format_Y8, "Format_Y8"},
    {PixelFormats::Format_Y16, "Format_Y16"},
    {PixelFormats::Format_User, "Format_User"},
    {PixelFormats::Format_YUV422P, "Format_YUV422P"},
    {PixelFormats::Format_YUV444P, "Format_YUV444P"},
};

// Chroma subsampling of a format, from the descriptor of its FFmpeg layout: only the separate-plane
// formats have one; every other value keeps the luma geometry.
planes::ChromaShift chromaShift(TarnPixelFormat format)
{
    return planes::chromaShiftOf(frameops::planarLayoutOf(format));
}

}  // namespace

QString pixelFormatName(TarnPixelFormat format)
{
    // A linear scan where the first matching entry wins.
    for (const auto& entry : kFormatNames) {
        if (entry.format == format)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("Unregistred format");
}

bool isSeparatePlaneFormat(TarnPixelFormat format)
{
    // True only for Format_YUV420P, Format_YUV422P and Format_YUV444P, the three values
    // planarLayoutOf maps.
    return frameops::planarLayoutOf(format) != AV_PIX_FMT_NONE;
}

QString VideoFrameQt::pixelFormatName(TarnPixelFormat format)
{
    return tarn::pixelFormatName(format);
}

int VideoFrameQt::horizontalDecimationUV(TarnPixelFormat format)
{
    // Two to the shift: 1 for a shift of 0, 2 for a shift of 1.
    return 1 << chromaShift(format).x;
}

int VideoFrameQt::verticalDecimationUV(TarnPixelFormat format)
{
    return 1 << chromaShift(format).y;
}

int VideoFrameQt::planeUVWidth(TarnPixelFormat format, int width)
{
    // Sizes go through chromaExtent and positions through chromaPosition, each with the same
    // per-format shift.
    return planes::chromaExtent(width, chromaShift(format).x);
}

int VideoFrameQt::planeUVHeight(TarnPixelFormat format, int height)
{
    return planes::chromaExtent(height, chromaShift(format).y);
}

QSize VideoFrameQt::planeUVSize(const QSize& size, TarnPixelFormat format)
{
    return QSize(planeUVWidth(format, size.width()), planeUVHeight(format, size.height()));
}

int VideoFrameQt::xPosPlaneUV(TarnPixelFormat format, int x)
{
    return planes::chromaPosition(x, chromaShift(format).x);
}

int VideoFrameQt::yPosPlaneUV(TarnPixelFormat format, int y)
{
    return planes::chromaPosition(y, chromaShift(format).y);
}

bool VideoFrameQt::planeUVGeometry(int& bytes, QSize& size, int& bytesPerLine, TarnPixelFormat& format)
{
    // Only YUV420P is rewritten; any other format returns false with all four outputs left as they
    // were.
    if (format != Format_YUV420P)
        return false;
    // A quarter of the bytes and half of each dimension and of the line, rounded down by integer
    // division: a 5x3 frame gives 2x1, and 15 bytes give 3.
    bytes /= 4;
    size = QSize(size.width() / 2, size.height() / 2);
    bytesPerLine /= 2;
    // The result describes a single 8-bit plane.
    format = Format_Y8;
    return true;
}

int VideoFrameQt::xPosPlaneUV(int x) const
{
    return xPosPlaneUV(m_format, x);
}

int VideoFrameQt::yPosPlaneUV(int y) const
{
    return yPosPlaneUV(m_format, y);
}

QString VideoFrame::pixelFormatName(TarnPixelFormat format)
{
    return tarn::pixelFormatName(format);
}

QSize VideoFrame::planeUVSize(const QSize& size, TarnPixelFormat format)
{
    return VideoFrameQt::planeUVSize(size, format);
}

bool VideoFrame::planeUVGeometry(int& bytes, int& width, int& height, int& bytesPerLine, TarnPixelFormat& format)
{
    // width and height are written back only on success, so a failure leaves them unchanged.
    QSize size(width, height);
    if (!VideoFrameQt::planeUVGeometry(bytes, size, bytesPerLine, format))
        return false;
    width = size.width();
    height = size.height();
    return true;
}

}  // namespace tarn
