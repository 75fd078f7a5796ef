// VideoFrame::alphaBlending: maps both frames, resolves position and region, checks that every plane
// really holds the samples the region needs, and hands the planes to the blend kernels.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <algorithm>

#include <vector>

#include "codecs/frames/alpha_blend_planes.h"
#include "codecs/frames/plane_access.h"
#include "codecs/planes/plane_geometry.h"
#include "codecs/planes/range_levels.h"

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

// An overlay plane's samples at the levels of another colour range, in memory of its own.
struct LevelledPlane {
    std::vector<uint8_t> memory;
    planes::PlaneView view;
    LevelledPlane(const planes::PlaneView& from, ColorRange range, ColorRange targetRange, bool chroma)
        : memory(static_cast<size_t>(from.rowBytes()) * from.rows()), view(from)
    {
        if (memory.empty())
            return;  // no samples to change
        const planes::MutablePlaneView copy = planes::MutablePlaneView::inBuffer(
            memory.data(), static_cast<int64_t>(memory.size()), from.rowBytes(), from.rowBytes(), from.rows());
        planes::copyRows(from, copy);
        planes::mapLevels(copy, planes::levelTable(range, targetRange, chroma));
        view = copy;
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
    x = frameops::fromFarEdge(x, targetWidth);
    y = frameops::fromFarEdge(y, targetHeight);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= targetWidth || y >= targetHeight)
        return false;
    const int w = std::min(source.width(), targetWidth - x);
    const int h = std::min(source.height(), targetHeight - y);

    // Every plane is reached through a window of exactly the samples the blend touches.
    const bool target422 = targetFormat == Format_YUV422P;
    const int targetChromaY = target422 ? y : y / 2;
    const int targetChromaRows = target422 ? h : h / 2;
    const int overlayChromaRows = target422 ? planes::chromaExtent(h, 1) : h / 2;
    const planes::MutablePlaneView ty = frameops::writeView(target.qVideoFrameY()).window(x, y, w, h);
    const planes::MutablePlaneView tu =
        frameops::writeView(target.qVideoFrameU()).window(x / 2, targetChromaY, w / 2, targetChromaRows);
    const planes::MutablePlaneView tv =
        frameops::writeView(target.qVideoFrameV()).window(x / 2, targetChromaY, w / 2, targetChromaRows);
    planes::PlaneView oy = frameops::readView(source.qVideoFrameY()).window(0, 0, w, h);
    planes::PlaneView ou = frameops::readView(source.qVideoFrameU()).window(0, 0, w / 2, overlayChromaRows);
    planes::PlaneView ov = frameops::readView(source.qVideoFrameV()).window(0, 0, w / 2, overlayChromaRows);
    if (!ty || !tu || !tv || !oy || !ou || !ov)
        return false;
    // An overlay in the other colour range is blended at the target's levels.
    std::vector<LevelledPlane> levelled;
    if (source.colorRange() != target.colorRange()) {
        levelled.reserve(3);
        levelled.emplace_back(oy, source.colorRange(), target.colorRange(), false);
        levelled.emplace_back(ou, source.colorRange(), target.colorRange(), true);
        levelled.emplace_back(ov, source.colorRange(), target.colorRange(), true);
        oy = levelled[0].view;
        ou = levelled[1].view;
        ov = levelled[2].view;
    }
    const planes::PlaneView oa = frameops::readView(source.qVideoFrameA()).window(0, 0, w, h);
    const bool overlayHasAlpha = oa.isValid();

    frameops::BlendTarget planes;
    planes.y = ty.data();
    planes.strideY = ty.stride();
    planes.u = tu.data();
    planes.strideU = tu.stride();
    planes.v = tv.data();
    planes.strideV = tv.stride();
    planes.chroma422 = target422;

    frameops::BlendOverlay over;
    over.y = oy.data();
    over.strideY = oy.stride();
    over.u = ou.data();
    over.strideU = ou.stride();
    over.v = ov.data();
    over.strideV = ov.stride();
    if (overlayHasAlpha) {
        over.a = oa.data();
        over.strideA = oa.stride();
    }
    frameops::blendPlanes(planes, over, w, h, frameops::blendModeFor(alpha, overlayHasAlpha), alpha);
    return true;
}

}  // namespace tarn
