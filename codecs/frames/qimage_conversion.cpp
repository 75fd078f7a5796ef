// Frames to and from QImage through libswscale (bilinear), and the conversion of a frame into another
// separate-plane format.

#include <tarn/frame_conversion.h>
#include <tarn/scale_context.h>
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>

#include <QDebug>

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "codecs/frames/frame_sws_formats.h"
#include "codecs/frames/plane_access.h"
#include "codecs/frames/sws_slack.h"

namespace tarn {
namespace {

// Largest side of an image or enlarged frame these conversions create; beyond it the request is refused
// rather than attempted (sizes come from callers' ratios and coordinates).
constexpr int64_t kLargestSide = 32768;

// Each conversion keeps its own cached scaler context. Per thread, so that conversions on different
// threads never share one unlocked context.
ScaleContext& toImageContext()
{
    thread_local ScaleContext context;
    return context;
}

ScaleContext& fromImageContext()
{
    thread_local ScaleContext context;
    return context;
}

void freeImageMemory(void* memory)
{
    av_free(memory);
}

// A 32-bit image whose rows carry the slack libswscale writes past the width, so conversions can write
// into it directly. Null when the size is out of range or memory is short.
QImage makePaddedImage(int64_t width, int64_t height, QImage::Format format)
{
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return QImage();
    const int stride = frameops::paddedStride(static_cast<int>(width), 4);
    const int64_t bytes = static_cast<int64_t>(stride) * height + frameops::kSwsRowSlackBytes;
    if (bytes > INT32_MAX)
        return QImage();
    auto* memory = static_cast<uchar*>(av_malloc(static_cast<size_t>(bytes)));
    if (!memory)
        return QImage();
    return QImage(memory, static_cast<int>(width), static_cast<int>(height), stride, format, &freeImageMemory,
                  memory);
}

int ceilDiv(int n, int d)
{
    return (n + d - 1) / d;
}

// Renders a rectangle of `frame` into `result` (made here when it is not a usable RGB32 image). False when
// nothing was rendered.
bool renderFrameInto(const VideoFrameQt& frame, QImage& result, int x, int y, int w, int h, int numX, int denX,
                     int numY, int denY)
{
    if (!frame.isValid())
        return false;
    const bool mappedHere = !frame.isMapped() && frame.map();
    struct UnmapOnExit {
        const VideoFrameQt* frame;
        bool active;
        ~UnmapOnExit()
        {
            if (active)
                frame->unmap();
        }
    } guard{&frame, mappedHere};
    if (!frame.bitsY() || !frame.bitsU() || !frame.bitsV())
        return false;

    const int frameWidth = frame.width();
    const int frameHeight = frame.height();
    if (x < 0)
        x += frameWidth;
    if (y < 0)
        y += frameHeight;
    if (x < 0 || y < 0)
        return false;
    const int columns = static_cast<int>(std::min<int64_t>(w < 0 ? frameWidth : w, int64_t{frameWidth} - x));
    const int rows = static_cast<int>(std::min<int64_t>(h < 0 ? frameHeight : h, int64_t{frameHeight} - y));
    if (columns < 1 || rows < 1)
        return false;

    const bool usable = !result.isNull() && result.format() == QImage::Format_RGB32 && result.width() >= 1 &&
                        result.height() >= 1;
    if (!usable) {
        const int64_t outWidth = (numX > 0 && denX > 0) ? int64_t{columns} * numX / denX : int64_t{frame.getScaleX()} * columns;
        const int64_t outHeight = (numY > 0 && denY > 0) ? int64_t{rows} * numY / denY : int64_t{frame.getScaleY()} * rows;
        if (outWidth < 1 || outHeight < 1)
            return false;
        result = makePaddedImage(outWidth, outHeight, QImage::Format_RGB32);
        if (result.isNull())
            return false;
    }

    const QVideoFrame planeY = frame.qVideoFrameY();
    const QVideoFrame planeU = frame.qVideoFrameU();
    const QVideoFrame planeV = frame.qVideoFrameV();
    const frameops::SwsPlanarFormat from = frameops::swsPlanarFormatOf(frame.pixelFormat());
    const int chromaX = x / from.horizontalDivisor;
    const int chromaY = y / from.verticalDivisor;
    const int chromaColumns = ceilDiv(x + columns, from.horizontalDivisor) - chromaX;
    const int chromaRows = ceilDiv(y + rows, from.verticalDivisor) - chromaY;
    if (!frameops::planeCovers(planeY, x, y, columns, rows) ||
        !frameops::planeCovers(planeU, chromaX, chromaY, chromaColumns, chromaRows) ||
        !frameops::planeCovers(planeV, chromaX, chromaY, chromaColumns, chromaRows))
        return false;

    SwsContext* scaler = toImageContext().acquire(columns, rows, from.format, result.width(), result.height(),
                                                  AV_PIX_FMT_RGB32, SWS_BILINEAR);
    if (!scaler) {
        qDebug() << "swscale context is null";
        return false;
    }
    const uint8_t* source[4] = {
        frame.bitsY() + static_cast<int64_t>(y) * frame.bytesPerLineY() + x,
        frame.bitsU() + static_cast<int64_t>(chromaY) * frame.bytesPerLineU() + chromaX,
        frame.bitsV() + static_cast<int64_t>(chromaY) * frame.bytesPerLineV() + chromaX,
        nullptr,
    };
    const int sourceStride[4] = {frame.bytesPerLineY(), frame.bytesPerLineU(), frame.bytesPerLineV(), 0};
    frameops::SwsTargetPlane target[4];
    target[0].data = result.bits();
    target[0].stride = result.bytesPerLine();
    // Images made here have rows with room for the overshoot; others go through a padded temporary.
    target[0].writableBytes = result.sizeInBytes();
    return frameops::scaleWithRowSlack(scaler, source, sourceStride, rows, AV_PIX_FMT_RGB32, result.width(),
                                       result.height(), target);
}

}  // namespace

QImage VideoFrameQt::convertToQImage(TarnPixelFormat, int x, int y, int w, int h, int imageWidth, int imageHeight,
                                     int numX, int denX, int numY, int denY) const
{
    QImage result;
    if (imageWidth > 0 && imageHeight > 0)
        result = makePaddedImage(imageWidth, imageHeight, QImage::Format_RGB32);
    if (!renderFrameInto(*this, result, x, y, w, h, numX, denX, numY, denY) && !result.isNull())
        result.fill(Qt::black);  // an image left unfilled must not show old heap contents
    return result;
}

QImage VideoFrame::convertToQImage(TarnPixelFormat format, int x, int y, int w, int h, int imageWidth,
                                   int imageHeight, int numX, int denX, int numY, int denY) const
{
    if (!d)
        return QImage();
    return d->convertToQImage(format, x, y, w, h, imageWidth, imageHeight, numX, denX, numY, denY);
}

VideoFrameQt VideoFrameQt::convertToFormat(TarnPixelFormat format) const
{
    if (format != Format_YUV420P && format != Format_YUV422P && format != Format_YUV444P)
        return VideoFrameQt();
    if (!m_planeY.isValid() || width() < 1 || height() < 1)
        return VideoFrameQt();
    VideoFrameQt converted(width(), height(), format, defaultBufferProperties);
    if (!scaleTo(converted, 0, 0, -1, -1))
        return VideoFrameQt();
    return converted;
}

VideoFrame VideoFrame::convertToFormat(TarnPixelFormat format) const
{
    if (!d)
        return VideoFrame();
    VideoFrameQt converted = d->convertToFormat(format);
    if (!converted.isValid())
        return VideoFrame();
    return fromImplementation(std::move(converted));
}

bool qimage2videoFrame(const QImage& image, VideoFrame& frame, int x, int y, bool enlarge, unsigned int,
                       int verticalDivisor)
{
    if (image.isNull() || frame.isNull() || verticalDivisor < 1)
        return false;
    const AVPixelFormat imageFormat = frameops::swsFormatOfImage(image.format());
    if (imageFormat == AV_PIX_FMT_NONE)
        return false;

    const bool mappedOnEntry = frame.isMapped();
    if (!mappedOnEntry) {
        if (!frame.map(VideoFrame::ReadWrite))
            return false;
    } else if (frame.mapMode() != VideoFrame::ReadWrite) {
        frame.unmap();
        if (!frame.map(VideoFrame::ReadWrite))
            return false;
    }
    auto finish = [&](bool result) {
        if (!mappedOnEntry)
            frame.unmap();
        return result;
    };

    const int frameWidth = frame.width();
    const int frameHeight = frame.height();
    const int x0 = std::max(x < 0 ? x + frameWidth : x, 0);
    const int y0 = std::max(y < 0 ? y + frameHeight : y, 0);

    int sourceColumns = 0;
    int sourceRows = 0;
    if (enlarge) {
        const int64_t neededWidth = std::max<int64_t>(int64_t{image.width()} + x0, frameWidth);
        const int64_t neededHeight = std::max<int64_t>(int64_t{image.height()} / verticalDivisor + y0, frameHeight);
        if (neededWidth > frameWidth || neededHeight > frameHeight) {
            if (neededWidth > kLargestSide || neededHeight > kLargestSide)
                return finish(false);
            VideoFrame larger = frame.copy(0, 0, static_cast<int>(neededWidth), static_cast<int>(neededHeight),
                                           defaultBufferProperties, true);
            larger.setScale(frame.getScaleX(), frame.getScaleY());
            if (!mappedOnEntry)
                frame.unmap();
            frame = larger;
            if (!frame.map(VideoFrame::ReadWrite)) {
                qDebug() << "qimage2videoFrame failed enlarging";
                return false;
            }
        }
        sourceColumns = image.width();
        sourceRows = image.height();
    } else {
        if (x0 >= frameWidth || y0 >= frameHeight) {
            frame.unmap();
            return true;
        }
        // Only the part of the image that exists and lands inside the frame.
        sourceColumns = static_cast<int>(std::min<int64_t>(frameWidth - x0, image.width()));
        sourceRows = static_cast<int>(std::min<int64_t>(int64_t{frameHeight - y0} * verticalDivisor, image.height()));
    }

    const bool target422 = frame.pixelFormat() == VideoFrame::Format_YUV422P;
    const AVPixelFormat targetFormat = target422 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    const int chromaDivisor = target422 ? 1 : 2;
    const int outRows = sourceRows / verticalDivisor;

    VideoFrameQt* target = frame.impl();
    if (!target || !target->bitsY() || !target->bitsU() || !target->bitsV() || outRows < 1 || sourceColumns < 1)
        return finish(false);
    const int chromaX = x0 / 2;
    const int chromaY = y0 / chromaDivisor;
    const int chromaColumns = ceilDiv(sourceColumns, 2);
    const int chromaRows = ceilDiv(outRows, chromaDivisor);
    const QVideoFrame planeY = target->qVideoFrameY();
    const QVideoFrame planeU = target->qVideoFrameU();
    const QVideoFrame planeV = target->qVideoFrameV();
    if (!frameops::planeCovers(planeY, x0, y0, sourceColumns, outRows) ||
        !frameops::planeCovers(planeU, chromaX, chromaY, chromaColumns, chromaRows) ||
        !frameops::planeCovers(planeV, chromaX, chromaY, chromaColumns, chromaRows))
        return finish(false);

    SwsContext* scaler = fromImageContext().acquire(sourceColumns, sourceRows, imageFormat, sourceColumns, outRows,
                                                    targetFormat, SWS_BILINEAR);
    if (!scaler)
        return finish(false);

    // The image is read through a padded copy: libswscale reads past the end of the last row.
    const frameops::PaddedSource padded(image.constBits(), static_cast<int>(image.bytesPerLine()),
                                        sourceColumns * (image.depth() / 8), sourceRows);
    if (!padded.data())
        return finish(false);
    const uint8_t* source[4] = {padded.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {padded.stride(), 0, 0, 0};
    frameops::SwsTargetPlane planes[4];
    uint8_t* startY = target->bitsY() + static_cast<int64_t>(y0) * target->bytesPerLineY() + x0;
    uint8_t* startU = target->bitsU() + static_cast<int64_t>(chromaY) * target->bytesPerLineU() + chromaX;
    uint8_t* startV = target->bitsV() + static_cast<int64_t>(chromaY) * target->bytesPerLineV() + chromaX;
    planes[0] = {startY, target->bytesPerLineY(), planeY.mappedBytes() - (startY - target->bitsY())};
    planes[1] = {startU, target->bytesPerLineU(), planeU.mappedBytes() - (startU - target->bitsU())};
    planes[2] = {startV, target->bytesPerLineV(), planeV.mappedBytes() - (startV - target->bitsV())};
    const bool drawn = frameops::scaleWithRowSlack(scaler, source, sourceStride, sourceRows, targetFormat,
                                                   sourceColumns, outRows, planes);
    return finish(drawn);
}

bool qImageAlphaChannel2videoFrame(const QImage& imageIn, VideoFrame& frame)
{
    if (imageIn.isNull() || !imageIn.hasAlphaChannel() || frame.isNull())
        return false;
    // The alpha is read as the fourth byte of 32-bit pixels; layouts that keep it elsewhere are converted.
    const QImage::Format format = imageIn.format();
    const bool alphaInFourthByte = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied ||
                                   format == QImage::Format_RGBA8888 ||
                                   format == QImage::Format_RGBA8888_Premultiplied;
    const QImage image = alphaInFourthByte ? imageIn : imageIn.convertToFormat(QImage::Format_ARGB32);
    if (!frame.mapIfNotMapped(VideoFrame::ReadWrite))
        return false;
    VideoFrameQt* target = frame.impl();
    QVideoFrame planeA = target->qVideoFrameA();
    const bool fits = image.width() == frame.width() && image.height() == frame.height() &&
                      frameops::planeCovers(planeA, 0, 0, image.width(), image.height());
    if (fits) {
        for (int row = 0; row < image.height(); ++row) {
            const uchar* from = image.constScanLine(row);
            uchar* to = planeA.bits() + static_cast<int64_t>(row) * planeA.bytesPerLine();
            for (int column = 0; column < image.width(); ++column)
                to[column] = from[4 * column + 3];
        }
    }
    frame.unmap();
    return fits;
}

}  // namespace tarn
