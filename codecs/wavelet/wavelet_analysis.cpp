/*
 * Forward wavelet transform for the encoder. analyse_line splits one strided line into a low band
 * of ceil(n/2) values followed by the high band, reading from a double copy with symmetric
 * reflection at both ends. analyse_plane applies it to rows and then columns, level after level.
 * Each level works on the low region the previous level left at the plane's top-left corner.
 */
#include "codecs/wavelet/wavelet_analysis.h"

#include "codecs/wavelet/synthesis_taps.h"

namespace tarncodecs::_private {
namespace {

// The analysis pair of the synthesis taps: low-pass 9 taps (half the odd synthesis taps with
// alternating signs), high-pass 7 taps (half the even ones), so that a constant keeps its value in
// the low band.
constexpr double kLow[5] = {0.602949, 0.266864, -0.078223, -0.016864, 0.026749};
constexpr double kHigh[4] = {0.557543, -0.295636, -0.028772, 0.045636};

}  // namespace

void analyse_line(float* line, uint32_t n, uint32_t stride, double* scratch)
{
    if (n < 2)
        return;
    // The copy lets the results overwrite the line in place while every tap still reads the
    // original samples.
    for (uint32_t i = 0; i < n; ++i)
        scratch[i] = line[static_cast<size_t>(i) * stride];
    auto x = [&](int64_t i) { return scratch[synthesis::reflect(i, n)]; };
    // With n = 5, nl = 3: the low outputs centred on 0, 2 and 4 go to positions 0 to 2, and the
    // high outputs centred on 1 and 3 go to positions 3 and 4.
    const uint32_t nl = (n + 1) / 2;
    for (uint32_t m = 0; m < nl; ++m) {
        const int64_t c = 2 * static_cast<int64_t>(m);
        double sum = kLow[0] * x(c);
        for (int k = 1; k <= 4; ++k)
            sum += kLow[k] * (x(c - k) + x(c + k));
        line[static_cast<size_t>(m) * stride] = static_cast<float>(sum);
    }
    for (uint32_t m = 0; m < n / 2; ++m) {
        const int64_t c = 2 * static_cast<int64_t>(m) + 1;
        double sum = kHigh[0] * x(c);
        for (int k = 1; k <= 3; ++k)
            sum += kHigh[k] * (x(c - k) + x(c + k));
        line[static_cast<size_t>(nl + m) * stride] = static_cast<float>(sum);
    }
}

void analyse_plane(float* plane, uint32_t stride, const uint32_t* widths, const uint32_t* heights,
                   double* scratch)
{
    for (uint32_t r = 0; r < heights[0]; ++r)
        analyse_line(plane + static_cast<size_t>(r) * stride, widths[0], 1, scratch);
    for (int k = 1; k <= 4; ++k) {
        const uint32_t width = widths[k];
        const uint32_t rows = heights[k - 1];
        for (uint32_t r = 0; r < rows; ++r)
            analyse_line(plane + static_cast<size_t>(r) * stride, width, 1, scratch);
        for (uint32_t c = 0; c < width; ++c)
            analyse_line(plane + c, rows, stride, scratch);
    }
}

}  // namespace tarncodecs::_private
