// Scalar reference kernels of the overlay blend. Kept free of auto-vectorisation so that it stays the
// plain reference the SIMD variants are checked and measured against.

#include "codecs/frames/alpha_blend_kernels.h"

#include <algorithm>

namespace tarn::frameops {

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void blendRowConstantScalar(uint8_t* dst, const uint8_t* src, int count, int alpha)
{
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#endif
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
