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

#include "codecs/frames/frame_formats.h"
#include "codecs/frames/plane_access.h"
#include "codecs/planes/plane_geometry.h"
#include "codecs/planes/swscale_rows.h"

namespace tarn {
namespace {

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
// into it directly. Null when the size is refused (the library's one picture size limit) or memory is
// short.
QImage makePaddedImage(int64_t width, int64_t height, QImage::Format format)
{
    if (!planes::sizeAccepted(width, height))
        return QImage();
    const int64_t stride = planes::swsPaddedStride(AV_PIX_FMT_RGB32, 0, width * 4);
    const int64_t bytes = stride * height + planes::swsRowSlackBytes(AV_PIX_FMT_RGB32, 0);
    if (bytes > INT32_MAX)
        return QImage();
    auto* memory = static_cast<uchar*>(av_malloc(static_cast<size_t>(bytes)));
    if (!memory)
        return QImage();
    return QImage(memory, static_cast<int>(width), static_cast<int>(height), static_cast<int>(stride), format,
                  &freeImageMemory, memory);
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
    x = frameops::fromFarEdge(x, frameWidth);
    y = frameops::fromFarEdge(y, frameHeight);
    if (x < 0 || y < 0)
        return false;
    const int columns = static_cast<int>(std::min<int64_t>(w < 0 ? frameWidth : w, int64_t{frameWidth} - x));
    const int rows = static_cast<int>(std::min<int64_t>(h < 0 ? frameHeight : h, int64_t{frameHeight} - y));

    // The rectangle as a picture inside the planes' memory, before any image or scaler is made for it.
    const AVPixelFormat from = frameops::conversionLayoutOf(frame.pixelFormat());
    planes::SwsSource source;
    const bool empty = columns < 1 || rows < 1;
    if (!empty && !frameops::framePicture(frame, from, x, y, columns, rows, source))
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

    // libswscale gives no context for an empty rectangle (nor for sizes or formats it refuses).
    // The frame's samples are read in its own colour range.
    SwsContext* scaler = toImageContext().acquire(columns, rows, from, result.width(), result.height(),
                                                  AV_PIX_FMT_RGB32, SWS_BILINEAR, source.range, ColorRange::Studio);
    if (!scaler) {
        qDebug() << "swscale context is null";
        return false;
    }
    planes::SwsTarget target;
    target.format = AV_PIX_FMT_RGB32;
    target.width = result.width();
    target.height = result.height();
    // Images made here have rows with room for the overshoot; others go through padded scratch rows.
    target.planes[0] = frameops::imageView(result).withPaddingWritable();
    return planes::swsConvert(scaler, source, target);
}

}  // namespace

QImage VideoFrameQt::convertToQImage(TarnPixelFormat, int x, int y, int w, int h, int imageWidth, int imageHeight,
                                     int numX, int denX, int numY, int denY) const
{
    QImage result;
    if (imageWidth > 0 && imageHeight > 0) {
        // An image of the asked size, or none when that size is refused.
        result = makePaddedImage(imageWidth, imageHeight, QImage::Format_RGB32);
        if (result.isNull())
            return result;
    }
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
    converted.setColorRange(m_colorRange);  // same levels: only the layout changes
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
    const AVPixelFormat imageFormat = frameops::layoutOfImage(image.format());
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
    const int x0 = std::max(frameops::fromFarEdge(x, frameWidth), 0);
    const int y0 = std::max(frameops::fromFarEdge(y, frameHeight), 0);

    int sourceColumns = 0;
    int sourceRows = 0;
    if (enlarge) {
        const int64_t neededWidth = std::max<int64_t>(int64_t{image.width()} + x0, frameWidth);
        const int64_t neededHeight = std::max<int64_t>(int64_t{image.height()} / verticalDivisor + y0, frameHeight);
        if (neededWidth > frameWidth || neededHeight > frameHeight) {
            if (!planes::sizeAccepted(neededWidth, neededHeight))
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
    const int outRows = sourceRows / verticalDivisor;

    VideoFrameQt* target = frame.impl();
    if (!target)
        return finish(false);
    // The drawn rectangle of the frame, and the part of the image drawn into it. Samples right of the
    // rectangle are the frame's own, so libswscale's overshoot never lands in the frame directly.
    planes::SwsTarget output;
    if (!frameops::framePicture(*target, targetFormat, x0, y0, sourceColumns, outRows, false, output))
        return finish(false);
    // The image's colours are written in the frame's colour range.
    SwsContext* scaler = fromImageContext().acquire(sourceColumns, sourceRows, imageFormat, sourceColumns, outRows,
                                                    targetFormat, SWS_BILINEAR, ColorRange::Studio,
                                                    output.range);
    if (!scaler)
        return finish(false);
    planes::SwsSource source;
    source.format = imageFormat;
    source.width = sourceColumns;
    source.height = sourceRows;
    source.planes[0] =
        frameops::imageView(image).window(0, 0, static_cast<int64_t>(sourceColumns) * (image.depth() / 8), sourceRows);
    source.padding = planes::SourcePadding::Zero;
    return finish(planes::swsConvert(scaler, source, output));
}

bool qImageAlphaChannel2videoFrame(const QImage& imageIn, VideoFrame& frame)
{
    if (imageIn.isNull() || !imageIn.hasAlphaChannel() || frame.isNull())
        return false;
    // Never through a mapping the caller made for reading: the planes may share memory with others.
    const bool mappedOnEntry = frame.isMapped();
    if (mappedOnEntry && frame.mapMode() != VideoFrame::WriteOnly && frame.mapMode() != VideoFrame::ReadWrite)
        return false;
    // The alpha is read as the fourth byte of 32-bit pixels; layouts that keep it elsewhere are converted.
    const QImage::Format format = imageIn.format();
    const bool alphaInFourthByte = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied ||
                                   format == QImage::Format_RGBA8888 ||
                                   format == QImage::Format_RGBA8888_Premultiplied;
    const QImage image = alphaInFourthByte ? imageIn : imageIn.convertToFormat(QImage::Format_ARGB32);
    if (!mappedOnEntry && !frame.map(VideoFrame::ReadWrite))
        return false;
    const planes::PlaneView from = frameops::imageView(image);
    const planes::MutablePlaneView to =
        image.width() == frame.width() && image.height() == frame.height()
            ? frameops::writeView(frame.impl()->qVideoFrameA()).window(0, 0, image.width(), image.height())
            : planes::MutablePlaneView();
    const bool fits = from && to && image.depth() == 32;
    if (fits) {
        for (int row = 0; row < to.rows(); ++row) {
            const uchar* pixels = from.row(row);
            uchar* alpha = to.row(row);
            for (int column = 0; column < to.rowBytes(); ++column)
                alpha[column] = pixels[4 * column + 3];
        }
    }
    if (!mappedOnEntry)
        frame.unmap();
    return fits;
}

}  // namespace tarn
