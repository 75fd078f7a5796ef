/*
 * Drives the inverse wavelet transform of a field level by level. run_synthesis walks the levels
 * from 4 downwards, running the vertical then the horizontal kernels on V, U and Y in place. At
 * the level that yields the picture it switches to horizontal_output, and fits checks each planned
 * region before that level's kernels run.
 */
#include "codecs/wavelet/synthesis_order.h"

#include "codecs/wavelet/block.h"

namespace tarncodecs::_private {
namespace {

// Whether a region of width × rows fits its plane (odd field sizes can make the reduced planes of a
// decimation level narrower than a level's region).
bool fits(const float* plane, const float* planeEnd, uint32_t width, uint32_t rows, uint32_t stride)
{
    // The 64-bit product keeps rows × stride from wrapping before it is compared with the plane's
    // length in floats.
    return width <= stride && static_cast<uint64_t>(rows) * stride <= static_cast<uint64_t>(planeEnd - plane);
}

}  // namespace

bool run_synthesis(const Block& geometry, const CoefficientPlanes& planes, const OutputPlanes& output,
                   float* scratch, const SynthesisKernels& kernels)
{
    const int decimation = static_cast<int>(geometry.decimation_level());
    if (decimation > 3)
        return false;
    // Example: decimation 2 runs levels 4 and 3 fully, then level 2 vertically and through
    // horizontal_output, and returns inside the loop; decimation 0 runs 4 down to 1 fully and
    // falls through to the level-0 output below.
    const int lastStep = decimation == 0 ? 1 : decimation;
    for (int k = 4; k >= lastStep; --k) {
        const uint32_t lumaWidth = geometry.luma_width(k);
        // Chroma is half width, so a chroma line at level k is as wide as a luma line at level k +
        // 1; both use the luma row count.
        const uint32_t chromaWidth = geometry.luma_width(k + 1);
        const uint32_t rows = geometry.luma_height(k - 1);
        // A failing check returns false before this level is touched, but levels already
        // synthesised stay changed in the planes.
        if (!fits(planes.y, planes.yEnd, lumaWidth, rows, planes.lumaStride)
            || !fits(planes.u, planes.uEnd, chromaWidth, rows, planes.chromaStride)
            || !fits(planes.v, planes.vEnd, chromaWidth, rows, planes.chromaStride))
            return false;
        kernels.vertical(planes.v, chromaWidth, rows, planes.chromaStride, scratch);
        kernels.vertical(planes.u, chromaWidth, rows, planes.chromaStride, scratch);
        kernels.vertical(planes.y, lumaWidth, rows, planes.lumaStride, scratch);
        if (k == decimation) {
            kernels.horizontal_output(planes.v, chromaWidth, rows, planes.chromaStride, planes.vEnd, output.v,
                                      false, output.vEnd, scratch);
            kernels.horizontal_output(planes.u, chromaWidth, rows, planes.chromaStride, planes.uEnd, output.u,
                                      false, output.uEnd, scratch);
            kernels.horizontal_output(planes.y, lumaWidth, rows, planes.lumaStride, planes.yEnd, output.y, true,
                                      output.yEnd, scratch);
            return true;
        }
        kernels.horizontal(planes.v, chromaWidth, rows, planes.chromaStride, planes.vEnd, scratch);
        kernels.horizontal(planes.u, chromaWidth, rows, planes.chromaStride, planes.uEnd, scratch);
        kernels.horizontal(planes.y, lumaWidth, rows, planes.lumaStride, planes.yEnd, scratch);
    }
    // Reached only at decimation 0, since levels 1..3 return inside the loop; level 0 has a
    // horizontal step only.
    const uint32_t rows = geometry.luma_height(0);
    kernels.horizontal_output(planes.v, geometry.luma_width(1), rows, planes.chromaStride, planes.vEnd, output.v,
                              false, output.vEnd, scratch);
    kernels.horizontal_output(planes.u, geometry.luma_width(1), rows, planes.chromaStride, planes.uEnd, output.u,
                              false, output.uEnd, scratch);
    kernels.horizontal_output(planes.y, geometry.luma_width(0), rows, planes.lumaStride, planes.yEnd, output.y,
                              true, output.yEnd, scratch);
    return true;
}

}  // namespace tarncodecs::_private
