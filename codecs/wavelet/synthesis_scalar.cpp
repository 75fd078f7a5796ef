/*
 * Plain C++ kernels of the inverse CDF 9/7 transform, and the choice between them and the SIMD
 * set. Each kernel copies one line into scratch as extended low and high bands through
 * extendBands. It then writes the interleaved samples back from those bands, so the line can be
 * overwritten in place. best_synthesis picks one kernel set per process.
 */
#include <algorithm>
#include <cstdlib>

#include "codecs/wavelet/synthesis.h"
#include "codecs/wavelet/synthesis_line.h"

namespace tarncodecs::_private {
namespace {

using namespace synthesis;

// Synthesises one line of n values stride apart, in place.
void synthesiseLine(float* line, uint32_t n, uint32_t stride, float* scratch)
{
    const LineLayout layout(n);
    extendBands(layout, scratch, [&](uint32_t k) { return line[static_cast<size_t>(k) * stride]; });
    const float* low = scratch + layout.lowBase;
    const float* high = scratch + layout.highBase;
    for (uint32_t m = 0; m < layout.nh; ++m) {
        // Samples 2m and 2m + 1 come from the low and high entries around m; extendBands has
        // filled the entries beyond both ends that the edges read.
        line[static_cast<size_t>(2 * m) * stride] = evenSample(low + m, high + m);
        line[static_cast<size_t>(2 * m + 1) * stride] = oddSample(low + m, high + m);
    }
    // An odd line has one more low value: n 5 gives nl 3 and nh 2, so the loop writes samples 0..3
    // and sample 4 comes from low[2].
    if (n & 1u)
        line[static_cast<size_t>(n - 1) * stride] = evenSample(low + layout.nh, high + layout.nh);
}

void verticalScalar(float* plane, uint32_t columns, uint32_t rows, uint32_t stride, float* scratch)
{
    for (uint32_t c = 0; c < columns; ++c)
        synthesiseLine(plane + c, rows, stride, scratch);
}

void horizontalScalar(float* plane, uint32_t width, uint32_t rows, uint32_t stride, const float* planeEnd,
                      float* scratch)
{
    // With width 0, row + width - 1 below would point before the row.
    if (width == 0)
        return;
    for (uint32_t r = 0; r < rows; ++r) {
        float* row = plane + static_cast<size_t>(r) * stride;
        // Rows already synthesised stay done; the rest of the plane is left as it was.
        if (row + width - 1 >= planeEnd)
            return;
        synthesiseLine(row, width, 1, scratch);
    }
}

void horizontalOutputScalar(const float* plane, uint32_t width, uint32_t rows, uint32_t stride,
                            const float* planeEnd, uint8_t* output, bool luma, const uint8_t* outputEnd,
                            float* scratch)
{
    if (width == 0)
        return;
    const LineLayout layout(width);
    const uint8_t blank = luma ? 0 : 128;
    const float upperInput = luma ? 107.0f : 112.0f;
    const int upper = luma ? 235 : 240;
    for (uint32_t r = 0; r < rows; ++r) {
        if (!luma && (r & 1u))
            continue;  // 4:2:0: odd chroma rows produce nothing
        const float* row = plane + static_cast<size_t>(r) * stride;
        uint8_t* out = output + static_cast<size_t>(luma ? r : r / 2) * stride;
        if (row + width - 1 >= planeEnd || out + width - 1 >= outputEnd)
            return;
        extendBands(layout, scratch, [&](uint32_t k) { return row[k]; });
        const float* low = scratch + layout.lowBase;
        const float* high = scratch + layout.highBase;
        for (uint32_t m = 0; m < layout.nh; ++m) {
            // Row 0 and the first pair of every row are set to 0 (luma) or 128 (chroma) whatever
            // the coefficients; with an odd width the last sample below is still computed on row
            // 0.
            if (r == 0 || m == 0) {
                out[2 * m] = out[2 * m + 1] = blank;
                continue;
            }
            out[2 * m] = clipSample(evenSample(low + m, high + m), upperInput, upper);
            out[2 * m + 1] = clipSample(oddSample(low + m, high + m), upperInput, upper);
        }
        if (width & 1u)
            out[width - 1] = clipSample(evenSample(low + layout.nh, high + layout.nh), upperInput, upper);
    }
}

const SynthesisKernels kScalar = {"scalar", verticalScalar, horizontalScalar, horizontalOutputScalar};

}  // namespace

uint32_t synthesis_scratch_floats(uint32_t maxWidth, uint32_t maxRows)
{
    // One lane covers the longest horizontal line, while vertical lines need 4 lanes, so whichever
    // is larger sizes the scratch.
    return std::max(scratchPerLane(maxWidth), 4 * scratchPerLane(maxRows));
}

const SynthesisKernels& scalar_synthesis()
{
    return kScalar;
}

const SynthesisKernels& best_synthesis()
{
    // The lambda runs on the first call only, so later changes to the environment have no effect;
    // any value starting with '1' forces scalar, as does a target without a SIMD set.
    static const SynthesisKernels* const chosen = [] {
        const char* force = std::getenv("TARN_WAVELET_SCALAR");
        const bool scalarOnly = force && force[0] == '1';
        const SynthesisKernels* simd = simd_synthesis();
        return scalarOnly || !simd ? &kScalar : simd;
    }();
    return *chosen;
}

}  // namespace tarncodecs::_private
