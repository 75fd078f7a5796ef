#pragma once

// Row kernels of the overlay blend. Every kernel computes, per sample,
//     d' = d + (s - d) * a / 255      (signed, the division truncating toward zero)
// so a = 0 keeps d and a = 255 gives s. The constant-weight kernel has a scalar reference and SSE2 /
// AVX2 variants that must agree with it bit for bit; the best one the processor offers is picked once
// at run time. TARN_SIMD=scalar (or =sse2) in the environment caps the choice, for tests and for
// comparing against the reference.

#include <cstdint>

namespace tarn::frameops {

/// One sample of the blend formula.
inline uint8_t blendSample(int d, int s, int a)
{
    return static_cast<uint8_t>(d + (s - d) * a / 255);
}

/// Blends `count` samples of `src` into `dst` with one weight `alpha` (0..255).
using ConstantBlendRow = void (*)(uint8_t* dst, const uint8_t* src, int count, int alpha);

void blendRowConstantScalar(uint8_t* dst, const uint8_t* src, int count, int alpha);
#if defined(__x86_64__) || defined(__i386__)
void blendRowConstantSse2(uint8_t* dst, const uint8_t* src, int count, int alpha);
void blendRowConstantAvx2(uint8_t* dst, const uint8_t* src, int count, int alpha);
#endif

enum class SimdLevel { Scalar = 0, Sse2 = 1, Avx2 = 2 };

/// The best level this processor supports, ignoring the environment.
SimdLevel processorSimdLevel();
/// The level in use: the processor's, capped by TARN_SIMD ("scalar", "sse2") when set. Read once.
SimdLevel activeSimdLevel();
/// The kernel of a level, or null when the processor lacks it.
ConstantBlendRow constantBlendRowFor(SimdLevel level);
/// Name of a level: "scalar", "sse2", "avx2".
const char* simdLevelName(SimdLevel level);

/// Blends one row with the active kernel; overlapping source and target fall back to the scalar
/// reference, whose element-by-element order is the defined result.
void blendRowConstant(uint8_t* dst, const uint8_t* src, int count, int alpha);

/// Per-sample weights: dst[i] blends toward src[i] with weight alpha[i].
void blendRowPerPixel(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count);
/// Chroma of a horizontally halved plane: dst[c] blends toward src[c] with the larger of
/// alpha[2c] and alpha[2c + 1].
void blendChromaRowPerPixel(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count);

}  // namespace tarn::frameops
