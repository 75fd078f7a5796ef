/*
 * Maps the library's pixel-format values and QImage format codes to FFmpeg pixel formats with
 * plain switches. conversionLayoutOf builds on planarLayoutOf, so a frame without a separate-plane
 * layout is converted as full-size chroma.
 */
#include "codecs/frames/frame_formats.h"

#include <QImage>

namespace tarn::frameops {

AVPixelFormat planarLayoutOf(TarnPixelFormat format)
{
    switch (format) {
    case PixelFormats::Format_YUV420P:
        return AV_PIX_FMT_YUV420P;
    case PixelFormats::Format_YUV422P:
        return AV_PIX_FMT_YUV422P;
    case PixelFormats::Format_YUV444P:
        return AV_PIX_FMT_YUV444P;
    default:
        return AV_PIX_FMT_NONE;
    }
}

AVPixelFormat conversionLayoutOf(TarnPixelFormat format)
{
    const AVPixelFormat planar = planarLayoutOf(format);
    // For example, Format_NV12 is not in planarLayoutOf's switch, so it gets AV_PIX_FMT_NONE there
    // and yuv444p here.
    return planar == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV444P : planar;
}

AVPixelFormat layoutOfImage(int qimageFormat)
{
    switch (qimageFormat) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return AV_PIX_FMT_RGB32;
    case QImage::Format_RGB888:
        return AV_PIX_FMT_RGB24;
    default:
        return AV_PIX_FMT_NONE;
    }
}

}  // namespace tarn::frameops
