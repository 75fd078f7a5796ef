#pragma once

// How the frame conversions describe separate-plane frames to libswscale.

#include <tarn/pixel_format.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarn::frameops {

struct SwsPlanarFormat {
    AVPixelFormat format;
    int horizontalDivisor;
    int verticalDivisor;
};

/// Format_YUV420P -> yuv420p (2, 2), Format_YUV422P -> yuv422p (2, 1), anything else -> yuv444p (1, 1).
SwsPlanarFormat swsPlanarFormatOf(TarnPixelFormat format);

/// libswscale format of a QImage format, in the byte order Qt really stores: Format_RGB32 and
/// Format_ARGB32 are 32-bit words 0xAARRGGBB in native endianness (AV_PIX_FMT_RGB32), Format_RGB888 is
/// R, G, B bytes (AV_PIX_FMT_RGB24); AV_PIX_FMT_NONE for every other format.
AVPixelFormat swsFormatOfImage(int qimageFormat);

}  // namespace tarn::frameops
