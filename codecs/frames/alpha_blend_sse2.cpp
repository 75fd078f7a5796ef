// SSE2 variant of the constant-weight blend: 16 samples per step.
//
// With diff = |s - d| (0..255) and a (0..255), diff * a fits in 16 unsigned bits, and for every
// x < 65536 floor(x / 255) == (x * 0x8081) >> 23, so the quotient is exact. Adding it to d when s > d
// and subtracting it otherwise is the truncating-toward-zero division of the signed formula.

#include "codecs/frames/alpha_blend_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace tarn::frameops {

void blendRowConstantSse2(uint8_t* dst, const uint8_t* src, int count, int alpha)
{
    const __m128i weight = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i up = _mm_subs_epu8(s, d);
        const __m128i down = _mm_subs_epu8(d, s);
        const __m128i diff = _mm_or_si128(up, down);
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(diff, zero), weight);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(diff, zero), weight);
        lo = _mm_srli_epi16(_mm_mulhi_epu16(lo, magic), 7);
        hi = _mm_srli_epi16(_mm_mulhi_epu16(hi, magic), 7);
        const __m128i quotient = _mm_packus_epi16(lo, hi);
        const __m128i towardLower = _mm_cmpeq_epi8(up, zero);
        const __m128i add = _mm_andnot_si128(towardLower, quotient);
        const __m128i sub = _mm_and_si128(towardLower, quotient);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_sub_epi8(_mm_add_epi8(d, add), sub));
    }
    for (; i < count; ++i)
        dst[i] = blendSample(dst[i], src[i], alpha);
}

}  // namespace tarn::frameops
#endif
