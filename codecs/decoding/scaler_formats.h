#pragma once

// Pixel-format correspondences and scratch planes shared by the FFmpegModule conversions.

#include <cstdint>

#include <QImage>

#include "codecs/backends/ffmpeg_ptr.h"

namespace tarn::decoding {

/// FFmpeg's format for the bytes of a QImage: Format_RGB32 and Format_ARGB32 hold native-endian
/// 0xAARRGGBB words (B, G, R, A bytes on little-endian machines), Format_RGB888 holds R, G, B bytes.
/// AV_PIX_FMT_NONE for every other format.
AVPixelFormat ffmpegFormatOfImage(QImage::Format format);

/// FFmpeg's format for a frame's planar TarnPixelFormat value: 18 → YUV420P, 1001 → YUV422P,
/// 1002 → YUV444P; AV_PIX_FMT_NONE for every other value.
AVPixelFormat ffmpegFormatOfFrame(int tarnPixelFormat);

/// Chroma decimation of the three planar formats (1 for anything else).
int horizontalChromaDivisor(AVPixelFormat format);
int verticalChromaDivisor(AVPixelFormat format);
/// Chroma plane size for a luma size: (n + 1) / 2 where the format halves, else n.
int chromaWidth(AVPixelFormat format, int width);
int chromaHeight(AVPixelFormat format, int height);

/// One plane of zeroed scratch memory for libswscale. libswscale may write up to 56 bytes past the end of
/// each output row when it converts, and reads past the end of input rows (a horizontally subsampled
/// output of an odd-width RGB input reads one pixel beyond), so every row here has room to spare, and so
/// has the end.
class ScratchPlane {
public:
    static constexpr int kRowSlack = 64;

    /// Room for `rows` rows of `rowBytes` bytes. False (nothing allocated) when either is below 1 or the
    /// size does not fit in an int.
    bool allocate(int rowBytes, int rows);
    uint8_t* data() const { return m_memory.get(); }
    int stride() const { return m_stride; }

private:
    tarncodecs::ffmpeg::AvMemoryPtr m_memory;
    int m_stride = 0;
};

/// Copies `rows` rows of `rowBytes` bytes between planes with their own strides.
void copyRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int rowBytes, int rows);

/// Copies rows into a scratch plane as libswscale's input and repeats each row's last pixel (of
/// `pixelBytes` bytes) a few times into the row's slack, so what libswscale reads past the width is the
/// edge of the picture rather than stale bytes.
void copyInputRows(const uint8_t* source, int sourceStride, const ScratchPlane& target, int rowBytes, int rows,
                   int pixelBytes);

}  // namespace tarn::decoding
