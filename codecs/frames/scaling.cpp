// VideoFrameQt::scaleTo: a rectangle of one frame resampled into the whole of another through libswscale.

#include <tarn/scale_context.h>
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>

#include <QDebug>

extern "C" {
#include <libswscale/swscale.h>
}

#include "codecs/frames/frame_formats.h"
#include "codecs/frames/plane_access.h"

namespace tarn {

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
    x = frameops::fromFarEdge(x, sourceWidth);
    y = frameops::fromFarEdge(y, sourceHeight);
    if (x < 0 || y < 0)
        return refuse();
    if (w < 0)
        w = sourceWidth;
    if (h < 0)
        h = sourceHeight;
    const int columns = static_cast<int>(std::min<int64_t>(w, int64_t{sourceWidth} - x));
    const int rows = static_cast<int>(std::min<int64_t>(h, int64_t{sourceHeight} - y));

    const AVPixelFormat from = frameops::conversionLayoutOf(pixelFormat());
    const TarnPixelFormat targetPixelFormat =
        target.pixelFormat() == Format_Invalid ? pixelFormat() : target.pixelFormat();
    const AVPixelFormat to = frameops::conversionLayoutOf(targetPixelFormat);
    // The source rectangle and the whole target, as pictures inside the planes' memory, before any scaler
    // is made for them. The target's line padding may take libswscale's overshoot.
    planes::SwsSource source;
    planes::SwsTarget output;
    const bool empty = columns < 1 || rows < 1;
    if (!empty && (!frameops::framePicture(*this, from, x, y, columns, rows, source) ||
                   !frameops::framePicture(target, to, 0, 0, target.width(), target.height(), true, output)))
        return refuse();
    // libswscale gives no context for an empty rectangle (nor for sizes or formats it refuses). The levels
    // go from this frame's range to the target's.
    SwsContext* scaler = context.acquire(columns, rows, from, target.width(), target.height(), to, SWS_BILINEAR,
                                         source.range, output.range);
    if (!scaler) {
        qDebug() << "swscale context is null";
        return refuse();
    }
    if (!planes::swsConvert(scaler, source, output))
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
