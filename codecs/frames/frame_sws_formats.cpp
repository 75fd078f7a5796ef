/*
 * Describes frames to libswscale. A separate-plane format becomes an FFmpeg format with its chroma
 * divisors, and a QImage format code becomes its FFmpeg byte layout.
 */
#include "codecs/frames/frame_sws_formats.h"

#include <QImage>

namespace tarn::frameops {

SwsPlanarFormat swsPlanarFormatOf(TarnPixelFormat format)
{
    switch (format) {
    case PixelFormats::Format_YUV420P:
        return {AV_PIX_FMT_YUV420P, 2, 2};
    case PixelFormats::Format_YUV422P:
        return {AV_PIX_FMT_YUV422P, 2, 1};
    default:
        // Unlisted formats fall back to full chroma.
        return {AV_PIX_FMT_YUV444P, 1, 1};
    }
}

AVPixelFormat swsFormatOfImage(int qimageFormat)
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
