// Checks the blend kernels against the formula d + (s - d) * a / 255 (truncating toward zero): every
// SIMD variant this processor has is compared bit for bit with the scalar reference on random rows of
// many lengths and unaligned starts, and every (d, s, a) triple is checked once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "codecs/frames/alpha_blend_kernels.h"

namespace tarn::frameops {
namespace {

std::vector<SimdLevel> simdLevelsOnThisProcessor()
{
    std::vector<SimdLevel> levels;
    // Only the SIMD levels are listed, because the scalar kernel is the reference these tests
    // compare against. A level is kept when constantBlendRowFor gives a non-null kernel for it. On
    // a processor with neither SSE2 nor AVX2 the list is empty, and the SIMD tests below check
    // nothing.
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2})
        if (constantBlendRowFor(level))
            levels.push_back(level);
    return levels;
}

// The source row holds 0..255, so one call covers every s for a given (d, a), and the two loops
// make 65536 calls. C++ division truncates toward zero, so a negative (s - d) rounds toward d. For
// example, with d=10, s=0, a=100: -1000 / 255 = -3, giving 7 rather than 6.
TEST(ConstantBlendKernel, ScalarMatchesFormulaForEveryTriple)
{
    std::vector<uint8_t> dst(256), src(256);
    for (int i = 0; i < 256; ++i)
        src[i] = static_cast<uint8_t>(i);
    for (int a = 0; a < 256; ++a) {
        for (int d = 0; d < 256; ++d) {
            // The row is refilled for every d because the kernel overwrites dst in place.
            std::fill(dst.begin(), dst.end(), static_cast<uint8_t>(d));
            blendRowConstantScalar(dst.data(), src.data(), 256, a);
            for (int s = 0; s < 256; ++s) {
                // This is computed in int because (s - d) * a ranges over ±65025, far outside
                // uint8_t.
                const int expected = d + (s - d) * a / 255;
                ASSERT_EQ(dst[s], expected) << "d=" << d << " s=" << s << " a=" << a;
            }
        }
    }
}

TEST(ConstantBlendKernel, SimdMatchesScalarForEveryTriple)
{
    std::vector<uint8_t> reference(256), simd(256), src(256);
    for (int i = 0; i < 256; ++i)
        src[i] = static_cast<uint8_t>(i);
    for (SimdLevel level : simdLevelsOnThisProcessor()) {
        const ConstantBlendRow kernel = constantBlendRowFor(level);
        for (int a = 0; a < 256; ++a) {
            for (int d = 0; d < 256; ++d) {
                std::fill(reference.begin(), reference.end(), static_cast<uint8_t>(d));
                // simd is copied from reference before either is blended, so both kernels start
                // from the same row of d.
                simd = reference;
                blendRowConstantScalar(reference.data(), src.data(), 256, a);
                kernel(simd.data(), src.data(), 256, a);
                // The whole 256-byte row is compared at once, and ASSERT stops at the first
                // differing (d, a) pair.
                ASSERT_EQ(simd, reference) << simdLevelName(level) << " d=" << d << " a=" << a;
            }
        }
    }
}

TEST(ConstantBlendKernel, SimdMatchesScalarOnRandomRowsLengthsAndOffsets)
{
    // A fixed seed makes a failing length, offset and alpha reproducible.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    // The lengths straddle multiples of 16 and 32 bytes (one SSE2 and one AVX2 register), so full
    // vector blocks and every tail size are exercised; 0 checks an empty row.
    const std::vector<int> lengths = {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 127, 250, 961, 1921};
    for (SimdLevel level : simdLevelsOnThisProcessor()) {
        const ConstantBlendRow kernel = constantBlendRowFor(level);
        for (int length : lengths) {
            // Offsets of 1 to 13 bytes move the row starts off any vector alignment, independently
            // for dst and src.
            for (int dstOffset = 0; dstOffset < 4; ++dstOffset) {
                for (int srcOffset : {0, 1, 3, 13}) {
                    // Guard bytes on both sides catch writes outside the row.
                    std::vector<uint8_t> base(static_cast<size_t>(length) + 64);
                    std::vector<uint8_t> src(static_cast<size_t>(length) + 64);
                    for (auto& b : base)
                        b = static_cast<uint8_t>(byte(random));
                    for (auto& b : src)
                        b = static_cast<uint8_t>(byte(random));
                    // One alpha is drawn per case over 0..255, so the edge weights 0 and 255 come
                    // up only by chance; the exhaustive test covers them.
                    const int alpha = byte(random);
                    std::vector<uint8_t> reference = base;
                    std::vector<uint8_t> simd = base;
                    blendRowConstantScalar(reference.data() + dstOffset, src.data() + srcOffset, length, alpha);
                    kernel(simd.data() + dstOffset, src.data() + srcOffset, length, alpha);
                    // Whole buffers are compared, including the bytes before dstOffset and after
                    // the row. A stray SIMD write there shows up as a mismatch against the scalar
                    // result.
                    ASSERT_EQ(simd, reference) << simdLevelName(level) << " length " << length << " offsets "
                                               << dstOffset << "/" << srcOffset << " alpha " << alpha;
                }
            }
        }
    }
}

// dst starts 5 bytes after src in the same buffer, so later source bytes are overwritten while the
// row is processed. The dispatched kernel must reproduce exactly what the scalar kernel leaves in
// that overlap.
TEST(ConstantBlendKernel, OverlappingRowsGiveTheScalarResult)
{
    std::vector<uint8_t> reference(200), dispatched(200);
    // i * 7 wraps modulo 256, giving a varied row without a generator.
    for (int i = 0; i < 200; ++i)
        reference[i] = dispatched[i] = static_cast<uint8_t>(i * 7);
    blendRowConstantScalar(reference.data() + 5, reference.data(), 150, 100);
    blendRowConstant(dispatched.data() + 5, dispatched.data(), 150, 100);
    EXPECT_EQ(dispatched, reference);
}

TEST(PerPixelBlendKernel, UsesEachAlphaSampleAndTheLargerOfTwoForChroma)
{
    const uint8_t src[4] = {255, 255, 0, 0};
    // The alpha array is twice the row length because chroma sample i reads the pair alpha[2i] and
    // alpha[2i+1].
    const uint8_t alpha[8] = {128, 0, 255, 10, 3, 200, 0, 0};
    uint8_t luma[4] = {0, 0, 255, 255};
    blendRowPerPixel(luma, src, alpha, 4);
    EXPECT_EQ(luma[0], 128);  // 0 + 255 * 128 / 255
    EXPECT_EQ(luma[1], 0);    // weight 0 keeps d
    EXPECT_EQ(luma[2], 0);    // weight 255 gives s
    EXPECT_EQ(luma[3], 245);  // 255 - 255 * 10 / 255

    uint8_t chroma[4] = {0, 0, 255, 255};
    // Each chroma sample's weight is the larger alpha of its horizontal pair. For sample 2, d=255,
    // s=0 and a=max(3, 200)=200, so the result is 255 - 200 = 55.
    blendChromaRowPerPixel(chroma, src, alpha, 4);
    EXPECT_EQ(chroma[0], 128);  // max(128, 0)
    EXPECT_EQ(chroma[1], 255);  // max(255, 10)
    EXPECT_EQ(chroma[2], 55);   // max(3, 200): 255 - 255 * 200 / 255
    EXPECT_EQ(chroma[3], 255);  // max(0, 0)
}

}  // namespace
}  // namespace tarn::frameops

namespace tarn::frameops {
namespace {

// The suite runs twice under ctest: as is, and with TARN_SIMD=scalar (tests/frame_operations/CMakeLists.txt).
TEST(SimdChoice, EnvironmentCapsTheProcessorLevel)
{
    // Only the values "scalar" and "sse2" of TARN_SIMD are recognised; unset or any other value
    // must leave the processor's own level. "sse2" only caps the level, so Scalar is also accepted
    // there. The comparison relies on SimdLevel's underlying values rising with capability.
    const char* forced = std::getenv("TARN_SIMD");
    if (forced && std::string(forced) == "scalar")
        EXPECT_EQ(activeSimdLevel(), SimdLevel::Scalar);
    else if (forced && std::string(forced) == "sse2")
        EXPECT_LE(static_cast<int>(activeSimdLevel()), static_cast<int>(SimdLevel::Sse2));
    else
        EXPECT_EQ(activeSimdLevel(), processorSimdLevel());
    // The active level and Scalar must always map to a kernel, unlike the optional levels filtered
    // in simdLevelsOnThisProcessor.
    EXPECT_NE(constantBlendRowFor(activeSimdLevel()), nullptr);
    EXPECT_NE(constantBlendRowFor(SimdLevel::Scalar), nullptr);
}

}  // namespace
}  // namespace tarn::frameops
