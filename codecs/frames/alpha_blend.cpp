// VideoFrame::alphaBlending: maps both frames, resolves position and region, checks that every plane
// really holds the samples the region needs, and hands the planes to the blend kernels.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>

#include "codecs/frames/alpha_blend_planes.h"
#include "codecs/frames/plane_access.h"

namespace tarn {
namespace {

// Unmaps both frames whatever way the blend leaves.
struct UnmapOnExit {
    VideoFrameQt* target;
    VideoFrameQt* overlay = nullptr;
    ~UnmapOnExit()
    {
        target->unmap();
        if (overlay)
            overlay->unmap();
    }
};

}  // namespace

bool VideoFrame::alphaBlending(int x, int y, const VideoFrame& overlay, int alpha)
{
    if (d)
        d->unmap();
    if (overlay.d)
        overlay.d->unmap();
    if (!d)
        return false;
    if (!d->map(QAbstractVideoBuffer::ReadWrite))
        return false;
    UnmapOnExit guard{d.get()};
    // Blending a frame into itself (or into a frame sharing its planes) cannot map the overlay for
    // reading while the target is mapped for writing: refused here.
    if (!overlay.d || !overlay.d->map(QAbstractVideoBuffer::ReadOnly))
        return false;
    guard.overlay = overlay.d.get();

    VideoFrameQt& target = *d;
    const VideoFrameQt& source = *overlay.d;
    const TarnPixelFormat targetFormat = target.pixelFormat();
    if ((targetFormat != Format_YUV420P && targetFormat != Format_YUV422P) ||
        source.pixelFormat() != Format_YUV420P)
        return false;

    const int targetWidth = target.width();
    const int targetHeight = target.height();
    if (x < 0)
        x += targetWidth;
    if (y < 0)
        y += targetHeight;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= targetWidth || y >= targetHeight)
        return false;
    const int w = std::min(source.width(), targetWidth - x);
    const int h = std::min(source.height(), targetHeight - y);

    const bool target422 = targetFormat == Format_YUV422P;
    const int targetChromaY = target422 ? y : y / 2;
    const int targetChromaRows = target422 ? h : h / 2;
    const int overlayChromaRows = target422 ? (h + 1) / 2 : h / 2;
    const QVideoFrame ty = target.qVideoFrameY(), tu = target.qVideoFrameU(), tv = target.qVideoFrameV();
    const QVideoFrame oy = source.qVideoFrameY(), ou = source.qVideoFrameU(), ov = source.qVideoFrameV();
    if (!frameops::planeCovers(ty, x, y, w, h) || !frameops::planeCovers(oy, 0, 0, w, h) ||
        !frameops::planeCovers(tu, x / 2, targetChromaY, w / 2, targetChromaRows) ||
        !frameops::planeCovers(tv, x / 2, targetChromaY, w / 2, targetChromaRows) ||
        !frameops::planeCovers(ou, 0, 0, w / 2, overlayChromaRows) ||
        !frameops::planeCovers(ov, 0, 0, w / 2, overlayChromaRows))
        return false;
    const QVideoFrame oa = source.qVideoFrameA();
    const bool overlayHasAlpha = oa.bits() != nullptr && frameops::planeCovers(oa, 0, 0, w, h);

    frameops::BlendTarget planes;
    planes.y = target.bitsY() + static_cast<int64_t>(y) * target.bytesPerLineY() + x;
    planes.strideY = target.bytesPerLineY();
    planes.u = target.bitsU() + static_cast<int64_t>(targetChromaY) * target.bytesPerLineU() + x / 2;
    planes.strideU = target.bytesPerLineU();
    planes.v = target.bitsV() + static_cast<int64_t>(targetChromaY) * target.bytesPerLineV() + x / 2;
    planes.strideV = target.bytesPerLineV();
    planes.chroma422 = target422;

    frameops::BlendOverlay over;
    over.y = source.bitsY();
    over.strideY = source.bytesPerLineY();
    over.u = source.bitsU();
    over.strideU = source.bytesPerLineU();
    over.v = source.bitsV();
    over.strideV = source.bytesPerLineV();
    if (overlayHasAlpha) {
        over.a = source.bitsA();
        over.strideA = source.bytesPerLineA();
    }
    frameops::blendPlanes(planes, over, w, h, frameops::blendModeFor(alpha, overlayHasAlpha), alpha);
    return true;
}

}  // namespace tarn
