#pragma once

// The CDF 9/7 synthesis taps and the per-sample steps shared by the scalar and SIMD kernels. Every
// operation is single precision in a fixed order (the build forbids contraction and fast-math), so
// all kernels produce the same bits.

#include <cmath>
#include <cstdint>

namespace tarncodecs::_private::synthesis {

// Bit patterns 3F8EBB23, 3F08A266, 3D6BB342, BD0A265F: taps of the even (low-pass) outputs.
constexpr float kEven0 = 0x1.1d7646p+0f;   // 1.115086
constexpr float kEven1 = 0x1.1144ccp-1f;   // 0.533728
constexpr float kEven2 = 0x1.d76684p-5f;   // 0.057544
constexpr float kEven3 = -0x1.144cbep-5f;  // -0.033728
// Bit patterns 3F9A5ADE, 3F175D9A, 3E203361, 3DBAECD0, 3D5B20B8: taps of the odd (high-pass) outputs.
constexpr float kOdd0 = 0x1.34b5bcp+0f;  // 1.205898
constexpr float kOdd1 = 0x1.2ebb34p-1f;  // 0.591272
constexpr float kOdd2 = 0x1.4066c2p-3f;  // 0.156446
constexpr float kOdd3 = 0x1.75d9ap-4f;   // 0.091272
constexpr float kOdd4 = 0x1.b6417p-5f;   // 0.053498

/// Entries the extended low band needs before index 0, and the extended high band.
constexpr uint32_t kLowLead = 1;
constexpr uint32_t kHighLead = 2;
/// Scratch entries (per lane) for a line of n samples: low band with 1 before and 2 after, high band
/// with 2 before and 2 after.
constexpr uint32_t scratchPerLane(uint32_t n) { return n + 7; }

/// Index of interleaved sample i of an n-sample line after whole-sample symmetric extension.
inline uint32_t reflect(int64_t i, uint32_t n)
{
    if (n <= 1)
        return 0;
    const int64_t last = n - 1;
    while (i < 0 || i > last)
        i = i < 0 ? -i : 2 * last - i;
    return static_cast<uint32_t>(i);
}

/// Even output from the extended bands at m (pointers already at index m).
inline float evenSample(const float* L, const float* H)
{
    float t = L[0] * kEven0 - (H[-1] + H[0]) * kEven1;
    t = t - (L[-1] + L[1]) * kEven2;
    t = t - (H[-2] + H[1]) * kEven3;
    return t;
}

/// Odd output from the extended bands at m.
inline float oddSample(const float* L, const float* H)
{
    float t = (L[1] + L[0]) * kOdd1 + H[0] * kOdd0;
    t = t - (H[-1] + H[1]) * kOdd2;
    t = t - (L[2] + L[-1]) * kOdd3;
    t = t + (H[2] + H[-2]) * kOdd4;
    return t;
}

/// The output stage's sample rule: 16 below -112, the upper limit above `upperInput`, else t + 128
/// rounded to nearest, ties to even.
inline uint8_t clipSample(float t, float upperInput, int upper)
{
    if (t < -112.0f)
        return 16;
    if (t > upperInput)
        return static_cast<uint8_t>(upper);
    return static_cast<uint8_t>(std::nearbyint(t + 128.0f));
}

}  // namespace tarncodecs::_private::synthesis
