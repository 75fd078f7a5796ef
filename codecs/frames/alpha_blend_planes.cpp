/*
 * Drives the overlay blend over raw planes. blendModeFor turns the caller's weight into a mode.
 * blendPlanes then walks luma and the two chroma planes row by row, sending each row to a copy,
 * the constant-weight kernel or a per-pixel kernel. Chroma rows are mapped to overlay rows and
 * alpha rows by the target's chroma layout.
 */
#include "codecs/frames/alpha_blend_planes.h"

#include <cstring>


namespace tarn::frameops {

BlendMode blendModeFor(int alpha, bool overlayHasAlpha)
{
    // The range test comes first, so alpha = -1 with overlay alpha gives PerPixel, and 300 without
    // overlay alpha gives Copy.
    const bool outOfRange = alpha < 0 || alpha > 255;
    if (outOfRange)
        return overlayHasAlpha ? BlendMode::PerPixel : BlendMode::Copy;
    if (alpha == 255)
        return BlendMode::Copy;
    if (alpha == 0)
        return BlendMode::Unchanged;
    return BlendMode::Constant;
}

namespace {

// Overlay chroma row and alpha row that serve target chroma row r.
int overlayChromaRow(const BlendTarget& target, int r)
{
    // A 4:2:2 target has full-height chroma but the overlay's is half height, so target chroma row
    // 5 reads overlay chroma row 2; for 4:2:0 the rows match.
    return target.chroma422 ? r / 2 : r;
}
int alphaRowForChroma(const BlendTarget& target, int r)
{
    // The alpha plane has luma geometry: a 4:2:2 chroma row r lies on luma row r, a 4:2:0 chroma
    // row on luma row 2r (row 3 reads alpha row 6).
    return target.chroma422 ? r : 2 * r;
}

void blendLuma(const BlendTarget& t, const BlendOverlay& o, int w, int h, BlendMode mode, int alpha,
               ConstantBlendRow kernel)
{
    for (int row = 0; row < h; ++row) {
        // The cast makes row times stride multiply in a wider type before offsetting the pointer.
        uint8_t* dst = t.y + static_cast<long>(row) * t.strideY;
        const uint8_t* src = o.y + static_cast<long>(row) * o.strideY;
        switch (mode) {
        case BlendMode::Copy:
            // memmove, not memcpy, so a copy between overlapping rows is still defined.
            std::memmove(dst, src, static_cast<size_t>(w));
            break;
        case BlendMode::Constant:
            kernel(dst, src, w, alpha);
            break;
        case BlendMode::PerPixel:
            blendRowPerPixel(dst, src, o.a + static_cast<long>(row) * o.strideA, w);
            break;
        case BlendMode::Unchanged:
            break;
        }
    }
}

void blendChromaPlane(uint8_t* dstPlane, int dstStride, const uint8_t* srcPlane, int srcStride,
                      const BlendTarget& t, const BlendOverlay& o, int w, int h, BlendMode mode, int alpha,
                      ConstantBlendRow kernel)
{
    // Odd widths truncate: w = 7 gives 3 chroma columns.
    const int columns = w / 2;
    const int rows = t.chroma422 ? h : h / 2;
    for (int r = 0; r < rows; ++r) {
        uint8_t* dst = dstPlane + static_cast<long>(r) * dstStride;
        const uint8_t* src = srcPlane + static_cast<long>(overlayChromaRow(t, r)) * srcStride;
        switch (mode) {
        case BlendMode::Copy:
            std::memmove(dst, src, static_cast<size_t>(columns));
            break;
        case BlendMode::Constant:
            kernel(dst, src, columns, alpha);
            break;
        case BlendMode::PerPixel:
            blendChromaRowPerPixel(dst, src, o.a + static_cast<long>(alphaRowForChroma(t, r)) * o.strideA,
                                   columns);
            break;
        case BlendMode::Unchanged:
            break;
        }
    }
}

}  // namespace

void blendPlanes(const BlendTarget& target, const BlendOverlay& overlay, int w, int h, BlendMode mode,
                 int alpha, ConstantBlendRow constantKernel)
{
    // Null uses blendRowConstant, which picks the processor's kernel and falls back to scalar for
    // overlapping rows.
    const ConstantBlendRow kernel = constantKernel ? constantKernel : &blendRowConstant;
    if (w <= 0 || h <= 0 || mode == BlendMode::Unchanged)
        return;
    // Per-pixel mode without an alpha plane leaves the target untouched.
    if (mode == BlendMode::PerPixel && !overlay.a)
        return;
    blendLuma(target, overlay, w, h, mode, alpha, kernel);
    blendChromaPlane(target.u, target.strideU, overlay.u, overlay.strideU, target, overlay, w, h, mode, alpha,
                     kernel);
    blendChromaPlane(target.v, target.strideV, overlay.v, overlay.strideV, target, overlay, w, h, mode, alpha,
                     kernel);
}

}  // namespace tarn::frameops
