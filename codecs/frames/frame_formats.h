#pragma once

// How the frame code names its pixel formats to FFmpeg. The plane geometry itself comes from libavutil's
// descriptor of the format named here (codecs/planes/plane_geometry.h).

#include <tarn/pixel_format.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace tarn::frameops {

/// FFmpeg's layout of a separate-plane format: Format_YUV420P -> yuv420p, Format_YUV422P -> yuv422p,
/// Format_YUV444P -> yuv444p; AV_PIX_FMT_NONE for every other value.
AVPixelFormat planarLayoutOf(TarnPixelFormat format);

/// The layout the frame conversions (scaling, QImage rendering) read and write frames in: planarLayoutOf,
/// and yuv444p for every other value (full-size chroma).
AVPixelFormat conversionLayoutOf(TarnPixelFormat format);

/// libswscale format of a QImage format, in the byte order Qt really stores: Format_RGB32 and
/// Format_ARGB32 are 32-bit words 0xAARRGGBB in native endianness (AV_PIX_FMT_RGB32), Format_RGB888 is
/// R, G, B bytes (AV_PIX_FMT_RGB24); AV_PIX_FMT_NONE for every other format.
AVPixelFormat layoutOfImage(int qimageFormat);

}  // namespace tarn::frameops
