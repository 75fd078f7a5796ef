// Run-time choice of the constant-weight blend kernel: the scalar reference first, then the best
// variant the processor offers, capped by TARN_SIMD.

#include "codecs/frames/alpha_blend_kernels.h"

#include <cstdlib>
#include <cstring>

namespace tarn::frameops {
namespace {

// TARN_SIMD can only lower the level. "scalar" or "none" caps at Scalar and "sse2" at Sse2; any
// other value keeps `best`. The result is the lower of cap and best, so "sse2" on a scalar-only
// processor stays Scalar.
SimdLevel levelFromEnvironment(SimdLevel best)
{
    const char* value = std::getenv("TARN_SIMD");
    if (!value)
        return best;
    SimdLevel cap = best;
    if (std::strcmp(value, "scalar") == 0 || std::strcmp(value, "none") == 0)
        cap = SimdLevel::Scalar;
    else if (std::strcmp(value, "sse2") == 0)
        cap = SimdLevel::Sse2;
    return static_cast<int>(cap) < static_cast<int>(best) ? cap : best;
}

// The half-open byte ranges [a, a + count) and [b, b + count) intersect; a = b + 5 with count 16
// overlaps.
bool overlaps(const uint8_t* a, const uint8_t* b, int count)
{
    return a < b + count && b < a + count;
}

}  // namespace

SimdLevel processorSimdLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    // Sets up the feature data that __builtin_cpu_supports reads, so the check also works before
    // static constructors have run.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
    if (__builtin_cpu_supports("sse2"))
        return SimdLevel::Sse2;
#endif
    return SimdLevel::Scalar;
}

SimdLevel activeSimdLevel()
{
    // A function-local static: the environment is read on the first call only, and later changes
    // to TARN_SIMD have no effect.
    static const SimdLevel level = levelFromEnvironment(processorSimdLevel());
    return level;
}

ConstantBlendRow constantBlendRowFor(SimdLevel level)
{
    // A level above the processor's gives null, so asking for Avx2 on an SSE2-only processor
    // cannot hand out an unusable kernel.
    if (static_cast<int>(level) > static_cast<int>(processorSimdLevel()))
        return nullptr;
    switch (level) {
    case SimdLevel::Scalar:
        return &blendRowConstantScalar;
#if defined(__x86_64__) || defined(__i386__)
    case SimdLevel::Sse2:
        return &blendRowConstantSse2;
    case SimdLevel::Avx2:
        return &blendRowConstantAvx2;
#else
    default:
        return nullptr;
#endif
    }
    return nullptr;
}

const char* simdLevelName(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Sse2:
        return "sse2";
    case SimdLevel::Avx2:
        return "avx2";
    case SimdLevel::Scalar:
        break;
    }
    return "scalar";
}

void blendRowConstant(uint8_t* dst, const uint8_t* src, int count, int alpha)
{
    static const ConstantBlendRow active = constantBlendRowFor(activeSimdLevel());
    if (count <= 0)
        return;
    // The vector kernels load 16 or 32 samples before storing any, so overlapping rows would
    // differ from the scalar element-by-element result.
    if (overlaps(dst, src, count))
        blendRowConstantScalar(dst, src, count, alpha);
    else
        active(dst, src, count, alpha);
}

}  // namespace tarn::frameops
