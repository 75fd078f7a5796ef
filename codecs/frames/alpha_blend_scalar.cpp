// Scalar reference kernels of the overlay blend. Kept free of auto-vectorisation so that it stays the
// plain reference the SIMD variants are checked and measured against.

#include "codecs/frames/alpha_blend_kernels.h"

#include <algorithm>

// GCC takes the request per function; clang per loop.
#if defined(__clang__)
#define TARN_NO_VECTORIZE_FUNCTION
#define TARN_NO_VECTORIZE_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define TARN_NO_VECTORIZE_FUNCTION __attribute__((optimize("no-tree-vectorize")))
#define TARN_NO_VECTORIZE_LOOP
#endif

namespace tarn::frameops {

TARN_NO_VECTORIZE_FUNCTION
void blendRowConstantScalar(uint8_t* dst, const uint8_t* src, int count, int alpha)
{
    TARN_NO_VECTORIZE_LOOP
    for (int i = 0; i < count; ++i)
        dst[i] = blendSample(dst[i], src[i], alpha);
}

void blendRowPerPixel(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] = blendSample(dst[i], src[i], alpha[i]);
}

void blendChromaRowPerPixel(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int count)
{
    for (int c = 0; c < count; ++c) {
        const int a = std::max(alpha[2 * c], alpha[2 * c + 1]);
        dst[c] = blendSample(dst[c], src[c], a);
    }
}

}  // namespace tarn::frameops
