// AVX2 variant of the constant-weight blend: 32 samples per step, the same arithmetic as the SSE2
// variant (see alpha_blend_sse2.cpp). Only this function is compiled for AVX2 (a target attribute, not a
// file-wide flag), so no AVX2 code can leak into inline functions shared with the rest of the library.

#include "codecs/frames/alpha_blend_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace tarn::frameops {

__attribute__((target("avx2")))
void blendRowConstantAvx2(uint8_t* dst, const uint8_t* src, int count, int alpha)
{
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(alpha));
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i up = _mm256_subs_epu8(s, d);
        const __m256i down = _mm256_subs_epu8(d, s);
        const __m256i diff = _mm256_or_si256(up, down);
        // unpack/pack work within 128-bit lanes, so the order comes back unchanged after the pack.
        __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(diff, zero), weight);
        __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(diff, zero), weight);
        lo = _mm256_srli_epi16(_mm256_mulhi_epu16(lo, magic), 7);
        hi = _mm256_srli_epi16(_mm256_mulhi_epu16(hi, magic), 7);
        const __m256i quotient = _mm256_packus_epi16(lo, hi);
        const __m256i towardLower = _mm256_cmpeq_epi8(up, zero);
        const __m256i add = _mm256_andnot_si256(towardLower, quotient);
        const __m256i sub = _mm256_and_si256(towardLower, quotient);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_sub_epi8(_mm256_add_epi8(d, add), sub));
    }
    for (; i < count; ++i)
        dst[i] = static_cast<uint8_t>(dst[i] + (src[i] - dst[i]) * alpha / 255);
}

}  // namespace tarn::frameops
#endif
