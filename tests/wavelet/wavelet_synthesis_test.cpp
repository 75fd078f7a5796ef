// The inverse transform: output rules, SIMD against scalar bit for bit, whole-field synthesis.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "codecs/wavelet/synthesis.h"
#include "codecs/wavelet/synthesis_taps.h"
#include "codecs/wavelet/wavelet_decoder.h"
#include "codecs/wavelet/sample_picture.h"
#include "codecs/wavelet/wavelet_encoder.h"
#include "codecs/wavelet/wavelet_field_writer.h"
#include "wavelet_test_fields.h"

namespace {

using namespace tarncodecs::_private;

// Every case matches t rounded to the nearest integer, halves going to the even one, plus 128,
// then held between 16 and the maximum: 0.5 gives 128, 1.5 gives 130, 110.5 gives 238, 107.6 clips
// to 235 and −200 clips to 16.
TEST(Synthesis, OutputClippingAndRounding)
{
    using synthesis::clipSample;
    struct Case {
        float t;
        bool luma;
        int expected;
    };
    const Case cases[] = {
        {-112.0f, true, 16},  {-112.5f, true, 16},  {-200.0f, true, 16}, {107.4f, true, 235},
        {107.6f, true, 235},  {107.0f, true, 235},  {0.5f, true, 128},   {1.5f, true, 130},
        {-0.5f, true, 128},   {112.0f, false, 240}, {111.5f, false, 240}, {110.5f, false, 238},
        {112.5f, false, 240}, {-112.0f, false, 16}, {-111.5f, false, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clipSample(c.t, c.luma ? 107.0f : 112.0f, c.luma ? 235 : 240), c.expected) << c.t;
}

TEST(Synthesis, ConstantLowBandReproducesItself)
{
    // Interleaved taps of a constant low band sum to 1 (to the taps' precision).
    std::vector<float> line(24, 0.0f);
    // The first half of the line is the low band; the second half, the high band, stays zero.
    std::fill(line.begin(), line.begin() + 12, 100.0f);
    std::vector<float> scratch(synthesis_scratch_floats(24, 24));
    // Synthesises the single 24-sample row in place; the end pointer marks the end of the line's
    // storage.
    scalar_synthesis().horizontal(line.data(), 24, 1, 24, line.data() + 24, scratch.data());
    for (float v : line)
        EXPECT_NEAR(v, 100.0f, 0.001f);
}

// Random planes, odd and even sizes, unaligned starts: every SIMD kernel equals the scalar one.
TEST(Synthesis, SimdEqualsScalarBitForBit)
{
    // simd_synthesis returns null where this target has no vector kernels, and the test is then
    // skipped.
    const SynthesisKernels* simd = simd_synthesis();
    if (!simd)
        GTEST_SKIP() << "no SIMD variant on this target";
    // A fixed seed gives every run the same planes, so a failing size can be reproduced.
    std::mt19937 random(1212);
    std::uniform_real_distribution<float> value(-180.0f, 180.0f);
    const uint32_t sizes[][2] = {{1, 1}, {2, 3}, {5, 7}, {23, 18}, {45, 36}, {61, 31}, {90, 72}, {360, 288}, {641, 243}};
    for (const auto& size : sizes) {
        // Three spare floats per row, plus a one-float offset, move row starts off vector
        // alignment and leave padding between rows that the whole-buffer memcmp also compares.
        const uint32_t width = size[0], rows = size[1], stride = width + 3;
        const uint32_t offset = 1;  // unaligned start
        std::vector<float> a(offset + static_cast<size_t>(stride) * rows);
        for (float& v : a)
            v = value(random);
        // Some exact threshold values for the output stage.
        a[offset] = -112.0f;
        // b is copied after the threshold value is set, so both kernel sets start from identical
        // input.
        std::vector<float> b = a;
        std::vector<float> scratch(synthesis_scratch_floats(width, rows));
        const float* endA = a.data() + a.size();
        const float* endB = b.data() + b.size();
        // Vertical, horizontal and output stages run in the same order on both buffers, and each
        // stage is compared before the next, so a mismatch names its stage.
        scalar_synthesis().vertical(a.data() + offset, width, rows, stride, scratch.data());
        simd->vertical(b.data() + offset, width, rows, stride, scratch.data());
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << "vertical " << width << "x" << rows;
        scalar_synthesis().horizontal(a.data() + offset, width, rows, stride, endA, scratch.data());
        simd->horizontal(b.data() + offset, width, rows, stride, endB, scratch.data());
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << "horizontal " << width << "x" << rows;
        for (bool luma : {true, false}) {
            // The last 8 bytes lie past the output end passed in and must keep their 0xAA fill;
            // every other byte must match between the kernels.
            std::vector<uint8_t> outA(static_cast<size_t>(stride) * rows + 8, 0xAA);
            std::vector<uint8_t> outB = outA;
            scalar_synthesis().horizontal_output(a.data() + offset, width, rows, stride, endA, outA.data(), luma,
                                                 outA.data() + outA.size() - 8, scratch.data());
            simd->horizontal_output(b.data() + offset, width, rows, stride, endB, outB.data(), luma,
                                    outB.data() + outB.size() - 8, scratch.data());
            ASSERT_EQ(outA, outB) << "output " << width << "x" << rows << (luma ? " luma" : " chroma");
            EXPECT_EQ(outA[outA.size() - 8], 0xAA) << "nothing past the end";
        }
    }
}

TEST(Synthesis, OutputStopsBeforeTheEndOfItsPlane)
{
    std::vector<float> plane(8 * 4, 0.0f);
    for (uint32_t r = 0; r < 4; ++r)
        std::fill_n(plane.begin() + r * 8, 4, 10.0f);  // low band 10, high band 0
    std::vector<float> scratch(synthesis_scratch_floats(8, 4));
    // The scalar kernels always run; the SIMD entry is null on targets without it and is skipped.
    for (const SynthesisKernels* kernels : {&scalar_synthesis(), simd_synthesis()}) {
        if (!kernels)
            continue;
        std::vector<uint8_t> out(8 * 4, 0xAA);
        // Room for two full rows and part of the third: rows 2 and 3 are not written.
        kernels->horizontal_output(plane.data(), 8, 4, 8, plane.data() + plane.size(), out.data(), true,
                                   out.data() + 8 * 2 + 7, scratch.data());
        // The end pointer sits at byte 23, so rows 0 and 1 are written in full, while row 2, which
        // needs bytes 16 to 23, does not fit.
        EXPECT_EQ(out[8 * 1 + 4], 138) << kernels->name;  // 10 + 128 in row 1 (low band only)
        EXPECT_EQ(out[8 * 2 + 4], 0xAA) << kernels->name;
    }
}

// A field whose luma LL band holds 100 everywhere, all else 0: luma 228 away from the blanked edge.
TEST(Synthesis, LumaLowBandOfHundredGivesTwoHundredTwentyEight)
{
    for (const SynthesisKernels* kernels : {&scalar_synthesis(), simd_synthesis()}) {
        if (!kernels)
            continue;
        WaveletFieldWriter writer;
        writer.begin(23 * 18);
        const std::vector<int16_t> levels(23 * 18, 100);
        // All 42 positions get one block, all empty except position 31; its constant low band of
        // 100 is what the expected 228 = 100 + 128 reflects.
        for (int p = 0; p < 42; ++p) {
            if (p == 31)  // block 39: luma LL, 23 × 18
                ASSERT_GE(writer.add_block(0, levels.data(), 23 * 18, 1.0f, WaveletFieldWriter::kAutomaticModel), 0);
            else
                writer.add_empty_block();
        }
        const auto field = writer.finish();
        // Width 720, height 288, decimation level 0: the full picture, with 360 × 144 chroma
        // planes.
        WaveletDecoder decoder(720, 288, 0);
        decoder.set_kernels(*kernels);
        std::vector<uint8_t> y(720 * 288), u(360 * 144), v(360 * 144);
        ASSERT_TRUE(decoder.decode(field.data(), static_cast<uint32_t>(field.size()), y.data(), u.data(), v.data(),
                                   y.data() + y.size(), u.data() + u.size(), v.data() + v.size()));
        // The loop starts past row 0 and column 1, which the probes below expect to be 0.
        for (uint32_t r = 1; r < 288; ++r)
            for (uint32_t x = 2; x < 720; ++x)
                ASSERT_EQ(y[r * 720 + x], 228) << kernels->name << " row " << r << " column " << x;
        EXPECT_EQ(y[0 * 720 + 100], 0);
        EXPECT_EQ(y[100 * 720 + 1], 0);
        // Chroma held only empty blocks, so it decodes to the neutral 128.
        EXPECT_EQ(u[50 * 360 + 50], 128);
    }
}

TEST(Synthesis, NtscChromaHasHundredTwentyTwoRows)
{
    // With 243 rows, chroma has (243 + 1) / 2 = 122 rows; all planes start at 0xAA, so decode must
    // write every byte.
    WaveletDecoder decoder(720, 243, 0);
    std::vector<uint8_t> y(720 * 243, 0xAA), u(360 * 122, 0xAA), v(360 * 122, 0xAA);
    const auto field = tarn::test::smallestField();
    ASSERT_TRUE(decoder.decode(field.data(), static_cast<uint32_t>(field.size()), y.data(), u.data(), v.data(),
                               y.data() + y.size(), u.data() + u.size(), v.data() + v.size()));
    // The smallest field holds only empty blocks, so every chroma sample is 128, down to the last
    // of the 122 rows.
    for (uint8_t value : u)
        ASSERT_EQ(value, 128);
    EXPECT_EQ(y[242 * 720 + 719], 128);
}

// Decimation levels 1 to 3 write a reduced picture of the decoded size.
TEST(Synthesis, DecimatedDecodingWritesTheReducedPicture)
{
    const auto field = tarn::test::smallestField();
    // Indexed by level, with entry 0 the undecimated size: 720 × 288 → 360 × 288 → 180 × 144 → 90
    // × 72.
    const uint32_t expected[4][2] = {{720, 288}, {360, 288}, {180, 144}, {90, 72}};
    for (uint32_t level = 1; level <= 3; ++level) {
        WaveletDecoder decoder(720, 288, level);
        ASSERT_EQ(decoder.decoded_width(), expected[level][0]);
        ASSERT_EQ(decoder.decoded_height(), expected[level][1]);
        const uint32_t w = decoder.decoded_width(), h = decoder.decoded_height();
        // Chroma is half the decoded width by half the decoded height rounded up, so level 1 gives
        // 180 × 144.
        std::vector<uint8_t> y(w * h, 0xAA), u(w / 2 * ((h + 1) / 2), 0xAA), v(u.size(), 0xAA);
        ASSERT_TRUE(decoder.decode(field.data(), static_cast<uint32_t>(field.size()), y.data(), u.data(), v.data(),
                                   y.data() + y.size(), u.data() + u.size(), v.data() + v.size()));
        // The last byte of each plane shows that decode filled the planes to the reduced size.
        EXPECT_EQ(y[(h - 1) * w + w - 1], 128) << level;
        EXPECT_EQ(u[u.size() - 1], 128) << level;
    }
}

// The transform has no steps for decimation levels 4 and 5: the field is read, but no picture is made,
// so decode fails and the output planes keep what they held (a recycled block's older picture).
TEST(Synthesis, DecimationLevelsWithoutATransformGiveNoPicture)
{
    const auto field = tarn::test::smallestField();
    for (uint32_t level : {4u, 5u}) {
        WaveletDecoder decoder(720, 288, level);
        // The decoder accepts these levels at construction, so the failure below comes from decode
        // alone.
        ASSERT_TRUE(decoder.initialised()) << level;
        const uint32_t w = decoder.decoded_width(), h = decoder.decoded_height();
        std::vector<uint8_t> y(w * h, 0xAA), u(w / 2 * ((h + 1) / 2) + 1, 0xAA), v(u.size(), 0xAA);
        EXPECT_FALSE(decoder.decode(field.data(), static_cast<uint32_t>(field.size()), y.data(), u.data(), v.data(),
                                    y.data() + y.size(), u.data() + u.size(), v.data() + v.size()))
            << level;
        for (uint8_t value : y)
            ASSERT_EQ(value, 0xAA) << level;
    }
}

}  // namespace

namespace {

// Other field sizes (even width, odd height) go through the same geometry, encoder and decoder.
TEST(Synthesis, SmallOddHeightFieldRoundTrips)
{
    const uint32_t width = 62, height = 31;
    const auto picture = make_sample_picture(width, height);
    WaveletEncoder encoder(width, height);
    WaveletEncoderOptions options;
    // With quantiser 0.5 the check is a 35 dB luma PSNR floor against the source, not bit
    // equality.
    options.quantiser = 0.5f;
    const auto field = encoder.encode(picture.y.data(), width, picture.u.data(), picture.chromaWidth(),
                                      picture.v.data(), picture.chromaWidth(), options);
    WaveletDecoder decoder(width, height, 0);
    // Width 62 halves to 31 chroma columns, and height 31 rounds up to 16 chroma rows.
    std::vector<uint8_t> y(width * height), u(31 * 16), v(31 * 16);
    ASSERT_TRUE(decoder.decode(field.data(), static_cast<uint32_t>(field.size()), y.data(), u.data(), v.data(),
                               y.data() + y.size(), u.data() + u.size(), v.data() + v.size()));
    EXPECT_GE(luma_psnr(picture.y.data(), y.data(), width, height), 35.0);
    // init returns false both for a zero width and for a height of 100000.
    EXPECT_FALSE(WaveletDecoder().init(0, 288, 0));
    EXPECT_FALSE(WaveletDecoder().init(720, 100000, 0));
}

}  // namespace
