#pragma once

#include <cstdint>

namespace tarncodecs::_private {

/// The one-dimensional CDF 9/7 synthesis kernels. Each line holds its low band (the first ceil(n/2)
/// values) followed by its high band; `scratch` needs scratch_floats(n) floats (vertical: 4 lanes per
/// line). All variants give identical bits.
struct SynthesisKernels {
    const char* name;
    /// Each of `columns` columns of `rows` values (stride apart) is synthesised in place.
    void (*vertical)(float* plane, uint32_t columns, uint32_t rows, uint32_t stride, float* scratch);
    /// Each of `rows` rows of `width` values is synthesised in place; stops at the first row whose
    /// last value would lie at or beyond `planeEnd`.
    void (*horizontal)(float* plane, uint32_t width, uint32_t rows, uint32_t stride, const float* planeEnd,
                       float* scratch);
    /// Synthesises each row into 8-bit samples of `output` (same pitch as the plane). Luma: row 0 and
    /// the first pair are 0; values clip to 16..235. Chroma: only even rows r, into output row r/2;
    /// row 0 and the first pair are 128; values clip to 16..240. Stops at the first input row reaching
    /// `planeEnd` or output row whose last byte would lie at or beyond `outputEnd`.
    void (*horizontal_output)(const float* plane, uint32_t width, uint32_t rows, uint32_t stride,
                              const float* planeEnd, uint8_t* output, bool luma, const uint8_t* outputEnd,
                              float* scratch);
};

/// Floats of scratch the kernels need for lines of at most `maxWidth` (horizontal) and `maxRows`
/// (vertical) values.
uint32_t synthesis_scratch_floats(uint32_t maxWidth, uint32_t maxRows);

/// The plain C++ reference.
const SynthesisKernels& scalar_synthesis();
/// The SSE2 variant, or null where the target has none.
const SynthesisKernels* simd_synthesis();
/// The best variant for this machine (SIMD unless the environment sets TARN_WAVELET_SCALAR=1).
const SynthesisKernels& best_synthesis();

}  // namespace tarncodecs::_private
