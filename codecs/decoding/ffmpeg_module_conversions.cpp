// The static QImage <-> VideoFrame conversions of FFmpegModule.

#include <tarn/ffmpeg_module.h>

#include <tarn/video_frame.h>

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/decoding/scaler_formats.h"

namespace tarn {
namespace {

namespace ff = tarncodecs::ffmpeg;
using decoding::ScratchPlane;

// A coordinate as the conversions read it: negative counts from the far edge, still negative is 0.
int resolvePosition(int position, int extent)
{
    const int resolved = position < 0 ? extent + position : position;
    return resolved < 0 ? 0 : resolved;
}

struct PlaneRect {
    int x, y, width, height;
};

bool fits(const PlaneRect& rect, int planeWidth, int planeHeight)
{
    return rect.width <= planeWidth - rect.x && rect.height <= planeHeight - rect.y;
}

}  // namespace

bool FFmpegModule::qimageToVideoFrame(const QImage& image, VideoFrame& frame, QPoint position)
{
    if (image.isNull() || frame.mapMode() == VideoFrame::ReadOnly)
        return false;
    const AVPixelFormat source = decoding::ffmpegFormatOfImage(image.format());
    const AVPixelFormat target = decoding::ffmpegFormatOfFrame(frame.pixelFormat());
    if (source == AV_PIX_FMT_NONE || target == AV_PIX_FMT_NONE)
        return false;

    // Where the image lands in each plane; the chroma position follows the frame's own subsampling.
    const int x = resolvePosition(position.x(), frame.width());
    const int y = resolvePosition(position.y(), frame.height());
    const int divX = decoding::horizontalChromaDivisor(target);
    const int divY = decoding::verticalChromaDivisor(target);
    const PlaneRect luma{x, y, image.width(), image.height()};
    const PlaneRect chroma{x / divX, y / divY, decoding::chromaWidth(target, image.width()),
                           decoding::chromaHeight(target, image.height())};
    // The image must fit at the position: nothing is written outside the frame.
    if (!fits(luma, frame.width(), frame.height()) || !fits(chroma, frame.widthU(), frame.heightU()) ||
        !fits(chroma, frame.widthV(), frame.heightV()))
        return false;

    // libswscale's SIMD readers and writers step past the ends of rows, so it reads from and writes into
    // scratch planes with room to spare; only the image's rectangle is then copied into the frame.
    const int imageRowBytes = image.width() * (image.depth() / 8);
    ScratchPlane input;
    ScratchPlane scratch[3];
    if (!input.allocate(imageRowBytes, image.height()) || !scratch[0].allocate(luma.width, luma.height) ||
        !scratch[1].allocate(chroma.width, chroma.height) || !scratch[2].allocate(chroma.width, chroma.height))
        return false;
    decoding::copyInputRows(image.constBits(), static_cast<int>(image.bytesPerLine()), input, imageRowBytes,
                            image.height(), image.depth() / 8);
    ff::SwsContextPtr scaler(sws_getContext(image.width(), image.height(), source, image.width(), image.height(),
                                            target, 0, nullptr, nullptr, nullptr));
    if (!scaler)
        return false;
    const uint8_t* const sourcePlanes[4] = {input.data(), nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {input.stride(), 0, 0, 0};
    uint8_t* const scratchPlanes[4] = {scratch[0].data(), scratch[1].data(), scratch[2].data(), nullptr};
    const int scratchStrides[4] = {scratch[0].stride(), scratch[1].stride(), scratch[2].stride(), 0};
    if (sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, image.height(), scratchPlanes, scratchStrides) <= 0)
        return false;

    const bool wasMapped = frame.isMapped();
    if (!wasMapped && !frame.map(VideoFrame::WriteOnly))
        return false;
    const bool mapped = frame.bitsY() && frame.bitsU() && frame.bitsV();
    if (mapped) {
        decoding::copyRows(scratch[0].data(), scratch[0].stride(), frame.lineY(luma.y) + luma.x, frame.bytesPerLineY(),
                           luma.width, luma.height);
        decoding::copyRows(scratch[1].data(), scratch[1].stride(), frame.lineU(chroma.y) + chroma.x,
                           frame.bytesPerLineU(), chroma.width, chroma.height);
        decoding::copyRows(scratch[2].data(), scratch[2].stride(), frame.lineV(chroma.y) + chroma.x,
                           frame.bytesPerLineV(), chroma.width, chroma.height);
    }
    if (!wasMapped)
        frame.unmap();
    return mapped;
}

bool FFmpegModule::videoFrameToQImage(const VideoFrame& frame, QImage& image)
{
    if (!frame.isValid() || !frame.isMapped())
        return false;
    const AVPixelFormat source = decoding::ffmpegFormatOfFrame(frame.pixelFormat());
    const AVPixelFormat target = decoding::ffmpegFormatOfImage(image.format());
    if (source == AV_PIX_FMT_NONE || target == AV_PIX_FMT_NONE)
        return false;
    if (!frame.bitsY() || !frame.bitsU() || !frame.bitsV() || image.width() < 1 || image.height() < 1)
        return false;

    // The frame's planes are read from padded copies and the image written through a padded scratch
    // plane: libswscale's SIMD code steps past the ends of rows.
    const int chromaColumns = decoding::chromaWidth(source, frame.width());
    const int chromaRows = decoding::chromaHeight(source, frame.height());
    if (frame.widthU() < chromaColumns || frame.heightU() < chromaRows || frame.widthV() < chromaColumns ||
        frame.heightV() < chromaRows)
        return false;
    ScratchPlane input[3];
    if (!input[0].allocate(frame.width(), frame.height()) || !input[1].allocate(chromaColumns, chromaRows) ||
        !input[2].allocate(chromaColumns, chromaRows))
        return false;
    decoding::copyInputRows(frame.bitsY(), frame.bytesPerLineY(), input[0], frame.width(), frame.height(), 1);
    decoding::copyInputRows(frame.bitsU(), frame.bytesPerLineU(), input[1], chromaColumns, chromaRows, 1);
    decoding::copyInputRows(frame.bitsV(), frame.bytesPerLineV(), input[2], chromaColumns, chromaRows, 1);

    const int rowBytes = image.width() * (image.depth() / 8);
    ScratchPlane scratch;
    if (!scratch.allocate(rowBytes, image.height()))
        return false;
    ff::SwsContextPtr scaler(sws_getContext(frame.width(), frame.height(), source, image.width(), image.height(),
                                            target, 0, nullptr, nullptr, nullptr));
    if (!scaler)
        return false;
    const uint8_t* const sourcePlanes[4] = {input[0].data(), input[1].data(), input[2].data(), nullptr};
    const int sourceStrides[4] = {input[0].stride(), input[1].stride(), input[2].stride(), 0};
    uint8_t* const scratchPlanes[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int scratchStrides[4] = {scratch.stride(), 0, 0, 0};
    if (sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, frame.height(), scratchPlanes, scratchStrides) <= 0)
        return false;

    decoding::copyRows(scratch.data(), scratch.stride(), image.bits(), static_cast<int>(image.bytesPerLine()),
                       rowBytes, image.height());
    return true;
}

}  // namespace tarn
