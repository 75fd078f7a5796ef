#pragma once

/// Pixel formats of frames.
///
/// The numbers 0 to 29 and 1000 are those of Qt Multimedia's QVideoFrame::PixelFormat for the format of the
/// same name, and the library converts between the two enumerations by a plain numeric cast. 1001 and 1002
/// are the library's own planar formats. Together with Format_YUV420P (18) they are the separate-plane
/// formats: each of Y, U and V (and an optional alpha plane) is held as its own 8-bit Format_Y8 plane.
///
/// The enumeration is reached as VideoFrame::TarnPixelFormat and VideoFrameQt::TarnPixelFormat (both
/// classes derive from PixelFormats), or as tarn::TarnPixelFormat.

#include <QString>

#include <tarn/export.h>

namespace tarn {

/// Holds the pixel format enumeration so that the frame classes can inherit its enumerators
/// (VideoFrame::Format_YUV420P). No data, no behaviour.
struct PixelFormats {
    /// Pixel format of a frame (values as described at the top of this header).
    enum TarnPixelFormat {
        Format_Invalid = 0,
        Format_ARGB32 = 1,
        Format_ARGB32_Premultiplied = 2,
        Format_RGB32 = 3,
        Format_RGB24 = 4,
        Format_RGB565 = 5,
        Format_RGB555 = 6,
        Format_ARGB8565_Premultiplied = 7,
        Format_BGRA32 = 8,  ///< Qt's value; has no registered name here ("Unregistred format")
        Format_BGRA32_Premultiplied = 9,
        Format_BGR32 = 10,
        Format_BGR24 = 11,
        Format_BGR565 = 12,
        Format_BGR555 = 13,
        Format_BGRA5658_Premultiplied = 14,
        Format_AYUV444 = 15,
        Format_AYUV444_Premultiplied = 16,
        Format_YUV444 = 17,
        Format_YUV420P = 18,
        Format_YV12 = 19,
        Format_UYVY = 20,
        Format_YUYV = 21,
        Format_NV12 = 22,
        Format_NV21 = 23,
        Format_IMC1 = 24,
        Format_IMC2 = 25,
        Format_IMC3 = 26,
        Format_IMC4 = 27,
        Format_Y8 = 28,
        Format_Y16 = 29,
        Format_User = 1000,
        Format_YUV422P = 1001,
        Format_YUV444P = 1002,
    };

protected:
    PixelFormats() = default;
};

using TarnPixelFormat = PixelFormats::TarnPixelFormat;  ///< The pixel format enumeration at namespace level.

/// The printable name of a format ("Format_YUV420P"); "Unregistred format" for a value without a name
/// (8 included). Thread-safe.
TARN_CODECS_EXPORT QString pixelFormatName(TarnPixelFormat format);

/// Whether a format is stored as separate 8-bit planes (Format_YUV420P, Format_YUV422P, Format_YUV444P).
TARN_CODECS_EXPORT bool isSeparatePlaneFormat(TarnPixelFormat format);

}  // namespace tarn
