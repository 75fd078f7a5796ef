// VideoFrameQt::scaleTo: a rectangle of one frame resampled into the whole of another through libswscale.

#include <tarn/scale_context.h>
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>

#include <QDebug>

extern "C" {
#include <libswscale/swscale.h>
}

#include "codecs/frames/frame_sws_formats.h"
#include "codecs/frames/plane_access.h"
#include "codecs/frames/sws_slack.h"

namespace tarn {
namespace {

int64_t bytesFrom(const QVideoFrame& plane, const uchar* start)
{
    return plane.mappedBytes() - (start - plane.bits());
}

int ceilDiv(int n, int d)
{
    return (n + d - 1) / d;
}

}  // namespace

bool VideoFrameQt::scaleTo(VideoFrameQt& target, ScaleContext& context, int x, int y, int w, int h) const
{
    // Metadata first, also when the scaling fails.
    target.m_scaleX = m_scaleX;
    target.m_scaleY = m_scaleY;
    target.m_attachedData = m_attachedData;
    target.m_id = m_id;
    target.m_streamId = m_streamId;
    target.m_image = m_image;
    target.m_decodingDurationNanoSecs = m_decodingDurationNanoSecs;
    target.m_imageAssigned = true;

    if (!m_planeY.isValid())
        return false;
    const bool sourceMappedHere = !isMapped() && map();
    const bool targetMappedHere = !target.isMapped() && target.map(QAbstractVideoBuffer::ReadWrite);
    // Refusals leave the frames as they were found.
    auto refuse = [&] {
        if (sourceMappedHere)
            unmap();
        if (targetMappedHere)
            target.unmap();
        return false;
    };
    if (!bitsY() || !bitsU() || !bitsV() || !target.bitsY() || !target.bitsU() || !target.bitsV())
        return refuse();

    const int sourceWidth = width();
    const int sourceHeight = height();
    if (x < 0)
        x += sourceWidth;
    if (y < 0)
        y += sourceHeight;
    if (x < 0 || y < 0)
        return refuse();
    if (w < 0)
        w = sourceWidth;
    if (h < 0)
        h = sourceHeight;
    const int columns = static_cast<int>(std::min<int64_t>(w, int64_t{sourceWidth} - x));
    const int rows = static_cast<int>(std::min<int64_t>(h, int64_t{sourceHeight} - y));
    if (columns < 1 || rows < 1)
        return refuse();

    const frameops::SwsPlanarFormat from = frameops::swsPlanarFormatOf(pixelFormat());
    const TarnPixelFormat targetPixelFormat =
        target.pixelFormat() == Format_Invalid ? pixelFormat() : target.pixelFormat();
    const frameops::SwsPlanarFormat to = frameops::swsPlanarFormatOf(targetPixelFormat);

    // The source rectangle and the whole target must lie inside the planes.
    const int chromaX = x / from.horizontalDivisor;
    const int chromaY = y / from.verticalDivisor;
    const int chromaColumns = ceilDiv(x + columns, from.horizontalDivisor) - chromaX;
    const int chromaRows = ceilDiv(y + rows, from.verticalDivisor) - chromaY;
    const int targetWidth = target.width();
    const int targetHeight = target.height();
    const int targetChromaWidth = ceilDiv(targetWidth, to.horizontalDivisor);
    const int targetChromaHeight = ceilDiv(targetHeight, to.verticalDivisor);
    if (!frameops::planeCovers(m_planeY, x, y, columns, rows) ||
        !frameops::planeCovers(m_planeU, chromaX, chromaY, chromaColumns, chromaRows) ||
        !frameops::planeCovers(m_planeV, chromaX, chromaY, chromaColumns, chromaRows) ||
        !frameops::planeCovers(target.m_planeY, 0, 0, targetWidth, targetHeight) ||
        !frameops::planeCovers(target.m_planeU, 0, 0, targetChromaWidth, targetChromaHeight) ||
        !frameops::planeCovers(target.m_planeV, 0, 0, targetChromaWidth, targetChromaHeight))
        return refuse();

    SwsContext* scaler =
        context.acquire(columns, rows, from.format, targetWidth, targetHeight, to.format, SWS_BILINEAR);
    if (!scaler) {
        qDebug() << "swscale context is null";
        return refuse();
    }

    const uint8_t* source[4] = {
        bitsY() + static_cast<int64_t>(y) * bytesPerLineY() + x,
        bitsU() + static_cast<int64_t>(chromaY) * bytesPerLineU() + chromaX,
        bitsV() + static_cast<int64_t>(chromaY) * bytesPerLineV() + chromaX,
        nullptr,
    };
    const int sourceStride[4] = {bytesPerLineY(), bytesPerLineU(), bytesPerLineV(), 0};
    frameops::SwsTargetPlane planes[4];
    planes[0] = {target.bitsY(), target.bytesPerLineY(), bytesFrom(target.m_planeY, target.bitsY())};
    planes[1] = {target.bitsU(), target.bytesPerLineU(), bytesFrom(target.m_planeU, target.bitsU())};
    planes[2] = {target.bitsV(), target.bytesPerLineV(), bytesFrom(target.m_planeV, target.bitsV())};
    if (!frameops::scaleWithRowSlack(scaler, source, sourceStride, rows, to.format, targetWidth, targetHeight,
                                     planes))
        return refuse();

    unmap();
    target.unmap();
    return true;
}

bool VideoFrameQt::scaleTo(VideoFrameQt& target, int x, int y, int w, int h) const
{
    ScaleContext context;
    return scaleTo(target, context, x, y, w, h);
}

bool VideoFrame::scaleTo(VideoFrame& target, ScaleContext& context, int x, int y, int w, int h) const
{
    if (!d || !target.d)
        return false;
    return d->scaleTo(*target.d, context, x, y, w, h);
}

bool VideoFrame::scaleTo(VideoFrame& target, int x, int y, int w, int h) const
{
    if (!d || !target.d)
        return false;
    return d->scaleTo(*target.d, x, y, w, h);
}

}  // namespace tarn
