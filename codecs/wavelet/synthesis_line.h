#pragma once

// Building the symmetrically extended low and high bands of one line, shared by the kernels.

#include <cstddef>
#include <cstdint>

#include "codecs/wavelet/synthesis_taps.h"

namespace tarncodecs::_private::synthesis {

/// Layout of the extended bands of an n-sample line inside a scratch area of `lanes` floats per entry:
/// low band entries -1 .. nl+1, then high band entries -2 .. nh+1.
struct LineLayout {
    uint32_t n;
    uint32_t nl;  ///< ceil(n / 2) low-band values
    uint32_t nh;  ///< floor(n / 2) high-band values
    uint32_t lowBase;   ///< scratch entry of low[0]
    uint32_t highBase;  ///< scratch entry of high[0]

    explicit LineLayout(uint32_t samples)
        : n(samples), nl((samples + 1) / 2), nh(samples / 2), lowBase(kLowLead),
          highBase(nl + 3 + kHighLead)
    {
    }

    /// Where interleaved sample i (after extension) is stored in the line: low band first.
    uint32_t storageOf(int64_t i) const
    {
        const uint32_t r = reflect(i, n);
        return (r & 1u) ? nl + (r >> 1) : (r >> 1);
    }
};

/// Fills the extended bands for one lane: `load(k)` returns the line's k-th stored value.
template <typename Load>
inline void extendBands(const LineLayout& line, float* scratch, Load load)
{
    float* low = scratch + line.lowBase;
    float* high = scratch + line.highBase;
    for (uint32_t m = 0; m < line.nl; ++m)
        low[m] = load(m);
    for (uint32_t m = 0; m < line.nh; ++m)
        high[m] = load(line.nl + m);
    const int64_t lowEdges[3] = {-1, line.nl, static_cast<int64_t>(line.nl) + 1};
    for (int64_t m : lowEdges)
        low[m] = load(line.storageOf(2 * m));
    const int64_t highEdges[4] = {-2, -1, line.nh, static_cast<int64_t>(line.nh) + 1};
    for (int64_t m : highEdges)
        high[m] = load(line.storageOf(2 * m + 1));
}

}  // namespace tarncodecs::_private::synthesis
