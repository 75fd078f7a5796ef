/*
 * Runs the CDF 9/7 synthesis four samples at a time with SSE2. The vertical pass handles four
 * columns per step through an interleaved scratch copy. The horizontal pass handles four output
 * pairs of one row per step, and the output pass also converts them to clipped 8-bit samples. Each
 * step repeats the scalar evenSample and oddSample arithmetic lane by lane. Columns, pairs or
 * trailing samples that do not fill four lanes go to the scalar steps. The three kernels form one
 * SynthesisKernels table, which simd_synthesis returns, or null when the build lacks SSE2.
 */
#include "codecs/wavelet/synthesis.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "codecs/wavelet/synthesis_line.h"

namespace tarncodecs::_private {
namespace {

using namespace synthesis;

// Four lanes of the even and odd outputs; the same operations in the same order as evenSample and
// oddSample, so each lane equals the scalar result bit for bit.
struct Taps {
    __m128 e0 = _mm_set1_ps(kEven0), e1 = _mm_set1_ps(kEven1), e2 = _mm_set1_ps(kEven2),
           e3 = _mm_set1_ps(kEven3);
    __m128 o0 = _mm_set1_ps(kOdd0), o1 = _mm_set1_ps(kOdd1), o2 = _mm_set1_ps(kOdd2),
           o3 = _mm_set1_ps(kOdd3), o4 = _mm_set1_ps(kOdd4);
};

// The nine band entries one output pair reads, each as four lanes: in declaration order the low
// entries at m-1, m, m+1, m+2, then the high entries at m-2 to m+2.
struct Window {
    __m128 lm1, l0, lp1, lp2, hm2, hm1, h0, hp1, hp2;
};

// Reads only the low entries m-1 to m+1 and the high entries m-2 to m+1, and never the two m+2
// vectors, so laneEvenWindow can leave those zero.
inline __m128 evenLanes(const Window& w, const Taps& k)
{
    __m128 t = _mm_sub_ps(_mm_mul_ps(w.l0, k.e0), _mm_mul_ps(_mm_add_ps(w.hm1, w.h0), k.e1));
    t = _mm_sub_ps(t, _mm_mul_ps(_mm_add_ps(w.lm1, w.lp1), k.e2));
    t = _mm_sub_ps(t, _mm_mul_ps(_mm_add_ps(w.hm2, w.hp1), k.e3));
    return t;
}

// Uses all nine entries; each addition keeps the scalar operand order, so the rounding matches
// oddSample step for step.
inline __m128 oddLanes(const Window& w, const Taps& k)
{
    __m128 t = _mm_add_ps(_mm_mul_ps(_mm_add_ps(w.lp1, w.l0), k.o1), _mm_mul_ps(w.h0, k.o0));
    t = _mm_sub_ps(t, _mm_mul_ps(_mm_add_ps(w.hm1, w.hp1), k.o2));
    t = _mm_sub_ps(t, _mm_mul_ps(_mm_add_ps(w.lp2, w.lm1), k.o3));
    t = _mm_add_ps(t, _mm_mul_ps(_mm_add_ps(w.hp2, w.hm2), k.o4));
    return t;
}

// Window over consecutive entries of one lane's extended bands (horizontal: four neighbouring m).
inline Window rowWindow(const float* low, const float* high)
{
    // Lane j of every vector belongs to pair m + j, so one call covers pairs m to m + 3; the loads
    // span low[-1 .. 5] and high[-2 .. 5], all of which the extended bands must hold.
    return Window{_mm_loadu_ps(low - 1), _mm_loadu_ps(low),      _mm_loadu_ps(low + 1),
                  _mm_loadu_ps(low + 2), _mm_loadu_ps(high - 2), _mm_loadu_ps(high - 1),
                  _mm_loadu_ps(high),    _mm_loadu_ps(high + 1), _mm_loadu_ps(high + 2)};
}

// Window over one m of four interleaved lanes (vertical: four neighbouring columns).
inline Window laneWindow(const float* low, const float* high)
{
    // Entry e of the four lanes sits at 4e, so neighbouring entries are 4 floats apart, and each
    // load fetches the same entry for all four columns.
    return Window{_mm_loadu_ps(low - 4), _mm_loadu_ps(low),      _mm_loadu_ps(low + 4),
                  _mm_loadu_ps(low + 8), _mm_loadu_ps(high - 8), _mm_loadu_ps(high - 4),
                  _mm_loadu_ps(high),    _mm_loadu_ps(high + 4), _mm_loadu_ps(high + 8)};
}

// The trailing even output of an odd-length line needs no entry beyond m + 1 (the extension ends there).
inline Window laneEvenWindow(const float* low, const float* high)
{
    // Zero fills the two vectors evenLanes never reads, so no load reaches the entries at m + 2.
    const __m128 unused = _mm_setzero_ps();
    return Window{_mm_loadu_ps(low - 4), _mm_loadu_ps(low),      _mm_loadu_ps(low + 4),
                  unused,                _mm_loadu_ps(high - 8), _mm_loadu_ps(high - 4),
                  _mm_loadu_ps(high),    _mm_loadu_ps(high + 4), unused};
}

// Copies four columns at a time into scratch, extends their bands there, then writes the
// synthesised samples back over the same columns. The whole copy must finish before any store,
// because output rows overwrite the stored band rows of the same column.
void verticalSse2(float* plane, uint32_t columns, uint32_t rows, uint32_t stride, float* scratch)
{
    const Taps taps;
    const LineLayout layout(rows);
    // Rounds the column count down to a multiple of four: 10 columns give 8 here and leave 2 for
    // the scalar kernel at the end.
    const uint32_t grouped = columns & ~3u;
    for (uint32_t c = 0; c < grouped; c += 4) {
        float* column = plane + c;
        // Four lanes per entry: entry e of the bands sits at scratch + 4e.
        auto fill = [&](uint32_t entry, uint32_t storage) {
            _mm_storeu_ps(scratch + 4 * entry, _mm_loadu_ps(column + static_cast<size_t>(storage) * stride));
        };
        // Low entries come from the first nl stored rows and high entries from the rows after
        // them.
        for (uint32_t m = 0; m < layout.nl; ++m)
            fill(layout.lowBase + m, m);
        for (uint32_t m = 0; m < layout.nh; ++m)
            fill(layout.highBase + m, layout.nl + m);
        // The low edge entries -1, nl and nl + 1 are filled from the row storageOf gives for
        // interleaved sample 2m, and the high edges -2, -1, nh and nh + 1 from sample 2m + 1.
        // These are the entries outside the stored bands that the windows below read.
        const int64_t lowEdges[3] = {-1, layout.nl, static_cast<int64_t>(layout.nl) + 1};
        for (int64_t m : lowEdges)
            fill(static_cast<uint32_t>(layout.lowBase + m), layout.storageOf(2 * m));
        const int64_t highEdges[4] = {-2, -1, layout.nh, static_cast<int64_t>(layout.nh) + 1};
        for (int64_t m : highEdges)
            fill(static_cast<uint32_t>(layout.highBase + m), layout.storageOf(2 * m + 1));

        const float* low = scratch + 4 * layout.lowBase;
        const float* high = scratch + 4 * layout.highBase;
        // Pair m writes rows 2m and 2m + 1. With rows = 5, nl = 3 and nh = 2, pairs 0 and 1 write
        // rows 0 to 3, and the odd-length branch writes row 4 from m = 2.
        for (uint32_t m = 0; m < layout.nh; ++m) {
            const Window w = laneWindow(low + 4 * m, high + 4 * m);
            _mm_storeu_ps(column + static_cast<size_t>(2 * m) * stride, evenLanes(w, taps));
            _mm_storeu_ps(column + static_cast<size_t>(2 * m + 1) * stride, oddLanes(w, taps));
        }
        if (rows & 1u) {
            const Window w = laneEvenWindow(low + 4 * layout.nh, high + 4 * layout.nh);
            _mm_storeu_ps(column + static_cast<size_t>(rows - 1) * stride, evenLanes(w, taps));
        }
    }
    // Leftover columns after the groups of four go through the scalar vertical kernel with the
    // same scratch.
    if (grouped < columns)
        scalar_synthesis().vertical(plane + grouped, columns - grouped, rows, stride, scratch);
}

// Synthesises one row's pairs m .. into `out` (float) four pairs at a time; returns the first pair not
// done.
inline uint32_t rowPairs(const float* low, const float* high, uint32_t pairs, float* out, const Taps& taps)
{
    // Lane j of even and odd belongs to pair m + j. unpacklo interleaves pairs m and m + 1 as
    // even, odd, even, odd into out[2m .. 2m + 3], and unpackhi does the same for pairs m + 2 and
    // m + 3. With 10 pairs the loop runs m = 0 and 4, then returns 8.
    uint32_t m = 0;
    for (; m + 4 <= pairs; m += 4) {
        const Window w = rowWindow(low + m, high + m);
        const __m128 even = evenLanes(w, taps);
        const __m128 odd = oddLanes(w, taps);
        _mm_storeu_ps(out + 2 * m, _mm_unpacklo_ps(even, odd));
        _mm_storeu_ps(out + 2 * m + 4, _mm_unpackhi_ps(even, odd));
    }
    return m;
}

void horizontalSse2(float* plane, uint32_t width, uint32_t rows, uint32_t stride, const float* planeEnd,
                    float* scratch)
{
    if (width == 0)
        return;
    const Taps taps;
    const LineLayout layout(width);
    for (uint32_t r = 0; r < rows; ++r) {
        float* row = plane + static_cast<size_t>(r) * stride;
        // Stops at the first row whose last sample would reach planeEnd, leaving that row and
        // every later one unwritten.
        if (row + width - 1 >= planeEnd)
            return;
        // The bands are copied to scratch first, so the stores below can overwrite the row they
        // came from.
        extendBands(layout, scratch, [&](uint32_t k) { return row[k]; });
        const float* low = scratch + layout.lowBase;
        const float* high = scratch + layout.highBase;
        uint32_t m = rowPairs(low, high, layout.nh, row, taps);
        // Finishes the fewer than four pairs rowPairs left with the scalar steps, then the
        // trailing even output of an odd width.
        for (; m < layout.nh; ++m) {
            row[2 * m] = evenSample(low + m, high + m);
            row[2 * m + 1] = oddSample(low + m, high + m);
        }
        if (width & 1u)
            row[width - 1] = evenSample(low + layout.nh, high + layout.nh);
    }
}

void horizontalOutputSse2(const float* plane, uint32_t width, uint32_t rows, uint32_t stride,
                          const float* planeEnd, uint8_t* output, bool luma, const uint8_t* outputEnd,
                          float* scratch)
{
    if (width == 0)
        return;
    const Taps taps;
    const LineLayout layout(width);
    // Blank is the value for samples this pass does not synthesise. upperInput + 128 equals upper:
    // 107 + 128 = 235 and 112 + 128 = 240.
    const uint8_t blank = luma ? 0 : 128;
    const float upperInput = luma ? 107.0f : 112.0f;
    const int upper = luma ? 235 : 240;
    // Clamping the input to [-113, upperInput + 1] first keeps the conversion in range and gives the
    // same result as the clipping rule: below -112 rounds to 15 or 16, above the limit to upper or more.
    const __m128 lowest = _mm_set1_ps(-113.0f);
    const __m128 highest = _mm_set1_ps(upperInput + 1.0f);
    const __m128 offset = _mm_set1_ps(128.0f);
    const __m128i minimum = _mm_set1_epi16(16);
    const __m128i maximum = _mm_set1_epi16(static_cast<int16_t>(upper));
    // For luma, t = -200 clamps to -113 and converts to 15, which the minimum raises to 16; t =
    // 300 clamps to 108 and converts to 236, which the maximum lowers to 235.
    auto convert = [&](__m128 t) {
        t = _mm_min_ps(_mm_max_ps(t, lowest), highest);
        return _mm_cvtps_epi32(_mm_add_ps(t, offset));  // nearest, ties to even
    };
    for (uint32_t r = 0; r < rows; ++r) {
        // Chroma uses only even rows and writes row r / 2 of its output with the same stride, so
        // rows 0, 2 and 4 fill output rows 0, 1 and 2.
        if (!luma && (r & 1u))
            continue;
        const float* row = plane + static_cast<size_t>(r) * stride;
        uint8_t* out = output + static_cast<size_t>(luma ? r : r / 2) * stride;
        // Both the coefficient row and the output row must end before their planes end; otherwise
        // this row and all later ones are left unwritten.
        if (row + width - 1 >= planeEnd || out + width - 1 >= outputEnd)
            return;
        extendBands(layout, scratch, [&](uint32_t k) { return row[k]; });
        const float* low = scratch + layout.lowBase;
        const float* high = scratch + layout.highBase;
        uint32_t m = 0;
        // On row 0 every pair gets blank, but the trailing sample of an odd width is still
        // synthesised below.
        if (r == 0) {
            for (; m < layout.nh; ++m)
                out[2 * m] = out[2 * m + 1] = blank;
        } else {
            for (; m + 4 <= layout.nh; m += 4) {
                const Window w = rowWindow(low + m, high + m);
                const __m128 even = evenLanes(w, taps);
                const __m128 odd = oddLanes(w, taps);
                __m128i packed = _mm_packs_epi32(convert(_mm_unpacklo_ps(even, odd)),
                                                 convert(_mm_unpackhi_ps(even, odd)));
                // packs_epi32 saturates to 16 bits, the 16-to-upper clamp applies the clipping
                // rule, and packus narrows the values to bytes. storel then writes the low 8
                // bytes, which are the four pairs of this step.
                packed = _mm_min_epi16(_mm_max_epi16(packed, minimum), maximum);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * m), _mm_packus_epi16(packed, packed));
            }
            for (; m < layout.nh; ++m) {
                out[2 * m] = clipSample(evenSample(low + m, high + m), upperInput, upper);
                out[2 * m + 1] = clipSample(oddSample(low + m, high + m), upperInput, upper);
            }
            // On every later row the first pair is also overwritten with blank after synthesis.
            if (layout.nh > 0)
                out[0] = out[1] = blank;
        }
        if (width & 1u)
            out[width - 1] = clipSample(evenSample(low + layout.nh, high + layout.nh), upperInput, upper);
    }
}

// This table has static storage, so the pointer simd_synthesis returns stays valid for the whole
// program.
const SynthesisKernels kSse2 = {"sse2", verticalSse2, horizontalSse2, horizontalOutputSse2};

}  // namespace

const SynthesisKernels* simd_synthesis()
{
    return &kSse2;
}

}  // namespace tarncodecs::_private

#else

namespace tarncodecs::_private {

// Without SSE2 at build time no SIMD table exists, and the null result lets callers tell.
const SynthesisKernels* simd_synthesis()
{
    return nullptr;
}

}  // namespace tarncodecs::_private

#endif
