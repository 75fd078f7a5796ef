#pragma once

#include <cstdint>

namespace tarncodecs::_private {

/// Forward CDF 9/7 analysis matching the decoder's synthesis (whole-sample symmetric extension; the
/// low band, ceil(n/2) values, first). For the encoder only: double precision, not bit-exact with
/// anything. `scratch` needs n doubles.
void analyse_line(float* line, uint32_t n, uint32_t stride, double* scratch);

/// The forward transform of one component plane (`width` × `height`, `stride` floats per row) in the
/// field's decomposition: level 0 splits rows only; levels 1 to 4 split the remaining low band of
/// `widths[k]` × `heights[k-1]` by rows, then by columns. `widths` has 6 entries (widths of levels 0..5
/// for this component), `heights` 5 (H0..H4). `scratch` needs max(width, height) doubles.
void analyse_plane(float* plane, uint32_t stride, const uint32_t* widths, const uint32_t* heights,
                   double* scratch);

}  // namespace tarncodecs::_private
