// The JPEG 2000 library's contract, called directly: sizes, exactly-sized writes into the caller's
// planes, statuses for damaged data and bad arguments, and settings that must not change the output.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>

#include <ajpeg2000.h>

#include "common/test_support.h"
#include "jpeg2000/library_calls.h"

namespace {

using namespace tarn::test::ajpeg2000;

TEST(Ajpeg2000, HeaderGivesFullSizeAndComponents)
{
    struct Case {
        const char* file;
        uint32_t width, height, components;
    };
    auto handle = openHandle();
    // AJ2K_INPUT_DETECT takes both raw code streams and JP2 files; sizes are full resolution
    // whatever the sampling, and the 16-bit grey file reports one component.
    for (const Case& c : {Case{"yuv420_641x481.j2k", 641, 481, 3}, Case{"yuv444_61x31.jp2", 61, 31, 3},
                          Case{"rgb_mct_61x31.j2k", 61, 31, 3}, Case{"gray16_61x31.jp2", 61, 31, 1}}) {
        SCOPED_TRACE(c.file);
        const auto data = fixtureBytes(c.file);
        uint32_t width = 0, height = 0, components = 0;
        ASSERT_EQ(aj2k_jp2memgetdims(handle.get(), data.data(), uint32_t(data.size()), AJ2K_INPUT_DETECT, &width,
                                     &height, &components),
                  AJ2K_OK);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(components, c.components);
    }
}

TEST(Ajpeg2000, WritesEveryByteOfExactlyTheCallersPlanes)
{
    struct Case {
        const char* file;
        uint32_t reduction, precision, components;
    };
    auto handle = openHandle();
    for (const Case& c : {Case{"yuv420_641x481.j2k", 0, 8, 3}, Case{"yuv420_641x481.j2k", 3, 8, 3},
                          Case{"rgb24_61x31.jp2", 1, 8, 3}, Case{"gray16_61x31.jp2", 0, 16, 1},
                          Case{"yuv422_61x31.jp2", 2, 8, 3}}) {
        SCOPED_TRACE(std::string(c.file) + " reduction " + std::to_string(c.reduction));
        const auto data = fixtureBytes(c.file);
        uint32_t fullWidth = 0, fullHeight = 0;
        // Full size only, with the component count not requested; the planes for each reduction
        // are derived from it below.
        ASSERT_EQ(aj2k_jp2memgetdims(handle.get(), data.data(), uint32_t(data.size()), 0, &fullWidth, &fullHeight,
                                     nullptr),
                  AJ2K_OK);
        // Each reduction level halves the size, rounding down (641 >> 3 = 80, 481 >> 3 = 60),
        // before evenUp gives the plane size the library is expected to report.
        const uint32_t width = evenUp(fullWidth >> c.reduction);
        const uint32_t height = evenUp(fullHeight >> c.reduction);

        // Decoding over two different fillings gives the same planes only when every byte is written.
        GuardedPlanes zeros(width, height, 0x00);
        GuardedPlanes ones(width, height, 0xFF);
        Outputs out, unused;
        ASSERT_EQ(decodeInto(handle.get(), data, c.reduction, zeros, out), AJ2K_OK);
        ASSERT_EQ(decodeInto(handle.get(), data, c.reduction, ones, unused), AJ2K_OK);
        EXPECT_TRUE(zeros.guardsIntact());
        EXPECT_TRUE(ones.guardsIntact());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(zeros.plane(i), ones.plane(i)) << "plane " << i;

        // Width and height of Y, U and V: the output is 4:2:2, so each chroma plane has half the
        // width and the full height, whatever the source sampling.
        const std::array<uint32_t, 6> planeSizes{width, height, width / 2, height, width / 2, height};
        EXPECT_EQ(out.planeSizes, planeSizes);
        EXPECT_EQ(out.width, width);
        EXPECT_EQ(out.height, height);
        // The reported precision follows the source depth, 16 for the 16-bit grey file.
        EXPECT_EQ(out.precision, c.precision);
        EXPECT_EQ(out.components, c.components);
    }
}

// Overwrites bytes at an offset in a copy; data is taken by value, so the fixture bytes stay
// intact.
std::vector<uint8_t> patched(std::vector<uint8_t> data, size_t offset, std::initializer_list<uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<long>(offset));
    return data;
}

size_t markerOffset(const std::vector<uint8_t>& data, uint8_t second)
{
    // Returns the offset of the first 0xFF followed by the given byte, or 0 if there is none,
    // which is why callers check the result is above 0.
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == second)
            return i;
    }
    return 0;
}

size_t boxOffset(const std::vector<uint8_t>& data, const char* type)
{
    // Starts at 4 because a box type follows its 4-byte length; returns the offset of the type
    // bytes, not of the box start, and 0 if absent.
    for (size_t i = 4; i + 4 <= data.size(); ++i) {
        if (std::memcmp(data.data() + i, type, 4) == 0)
            return i;
    }
    return 0;
}

TEST(Ajpeg2000, DamagedDataGivesItsStatusAndWritesNothingOutside)
{
    const auto j2k = fixtureBytes("yuv420_641x481.j2k");
    const auto jp2 = fixtureBytes("rgb24_61x31.jp2");
    const size_t siz = markerOffset(j2k, 0x51);
    const size_t cod = markerOffset(j2k, 0x52);
    const size_t jp2c = boxOffset(jp2, "jp2c");
    // SIZ must follow the 2-byte start marker directly; the patch offsets below count from the
    // 0xFF byte of SIZ and COD.
    ASSERT_EQ(siz, 2u);
    ASSERT_GT(cod, 0u);
    ASSERT_GT(jp2c, 0u);

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t reduction;
        int flags;
        int status;
    };
    // Following the JPEG 2000 SIZ and COD layouts, siz + 6 is the image width, siz + 22 the tile
    // width, siz + 38 the component count and cod + 9 the decomposition level count; renaming the
    // jp2c type hides the code stream box.
    const std::vector<Case> cases = {
        {"text", {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, 0, AJ2K_INPUT_DETECT, AJ2K_ERR_FORMAT},
        {"code stream cut inside its header", {j2k.begin(), j2k.begin() + 30}, 0, AJ2K_INPUT_DETECT, AJ2K_ERR_HEADER},
        {"code stream cut in half", {j2k.begin(), j2k.begin() + long(j2k.size() / 2)}, 0, AJ2K_INPUT_DETECT,
         AJ2K_ERR_DECODE},
        {"width beyond the limit", patched(j2k, siz + 6, {0x00, 0x01, 0x00, 0x00}), 0, AJ2K_INPUT_DETECT,
         AJ2K_ERR_LIMIT},
        {"component count disagreeing with the segment length", patched(j2k, siz + 38, {0x00, 0x02}), 0,
         AJ2K_INPUT_DETECT, AJ2K_ERR_HEADER},
        {"zero-sized tiles", patched(j2k, siz + 22, {0, 0, 0, 0}), 0, AJ2K_INPUT_DETECT, AJ2K_ERR_HEADER},
        {"40 decomposition levels", patched(j2k, cod + 9, {40}), 0, AJ2K_INPUT_DETECT, AJ2K_ERR_HEADER},
        {"JP2 without its code stream box", patched(jp2, jp2c, {'j', 'p', '2', 'x'}), 0, AJ2K_INPUT_DETECT,
         AJ2K_ERR_HEADER},
        {"JP2 cut inside the code stream", {jp2.begin(), jp2.begin() + long(jp2c + 200)}, 0, AJ2K_INPUT_DETECT,
         AJ2K_ERR_DECODE},
        {"code stream read as JP2", j2k, 0, AJ2K_INPUT_JP2, AJ2K_ERR_FORMAT},
        {"JP2 read as a code stream", jp2, 0, AJ2K_INPUT_J2K, AJ2K_ERR_HEADER},
        {"unknown input flag", j2k, 0, 7, AJ2K_ERR_ARGUMENT},
        {"reduction past the resolution levels", jp2, 5, AJ2K_INPUT_DETECT, AJ2K_ERR_REDUCTION},
        {"reduction to nothing", jp2, 6, AJ2K_INPUT_DETECT, AJ2K_ERR_REDUCTION},
        {"reduction of 40", jp2, 40, AJ2K_INPUT_DETECT, AJ2K_ERR_REDUCTION},
    };

    auto handle = openHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planes of 642x482, at least the largest fixture's 641x481, so each failure comes from
        // the data and not from the buffer.
        GuardedPlanes planes(642, 482);
        Outputs out;
        EXPECT_EQ(decodeInto(handle.get(), c.data, c.reduction, planes, out, c.flags), c.status);
        EXPECT_TRUE(planes.guardsIntact());
        // A failed call must not write the output sizes, leaving them at Outputs::kUnset.
        EXPECT_EQ(out.width, Outputs::kUnset);
        EXPECT_EQ(out.components, Outputs::kUnset);
    }

    GuardedPlanes planes(642, 482);
    Outputs out;
    EXPECT_EQ(decodeInto(handle.get(), j2k, 0, planes, out), AJ2K_OK) << "handle unusable after damaged data";
}

// Damage inside the compressed data may decode to a wrong picture or fail; either way the writes stay
// inside the planes sized from the header.
TEST(Ajpeg2000, CorruptedPayloadNeverWritesOutsideThePlanes)
{
    const auto j2k = fixtureBytes("yuv420_641x481.j2k");
    const size_t start = markerOffset(j2k, 0x90);  // first tile
    ASSERT_GT(start, 0u);
    // A fixed seed, so the 20 rounds flip the same bits on every run.
    std::mt19937 random(12345);
    auto handle = openHandle();
    ASSERT_EQ(aj2k_setmaxthreads(handle.get(), 4), AJ2K_OK);
    for (int round = 0; round < 20; ++round) {
        auto data = j2k;
        for (int flip = 0; flip < 8; ++flip)
            data[start + random() % (data.size() - start)] ^= static_cast<uint8_t>(1u << (random() % 8));
        GuardedPlanes planes(642, 482);
        Outputs out;
        // round % 3 cycles reductions 0, 1 and 2 under 4 threads.
        const int status = decodeInto(handle.get(), data, round % 3, planes, out);
        EXPECT_TRUE(status == AJ2K_OK || status == AJ2K_ERR_DECODE) << status;
        EXPECT_TRUE(planes.guardsIntact()) << "round " << round;
    }
}

TEST(Ajpeg2000, RejectsBadArguments)
{
    const auto data = fixtureBytes("rgb24_61x31.jp2");
    const auto size = static_cast<uint32_t>(data.size());
    auto handle = openHandle();
    GuardedPlanes planes(62, 32);
    // p holds the three plane pointers and o receives the ten output values; each call below
    // differs from a valid call in exactly one argument.
    auto p = planes.pointers;
    uint8_t* none = nullptr;
    uint32_t o[10];
    EXPECT_EQ(aj2k_jp2memtoraw_splanes(nullptr, data.data(), size, 0, &p[0], &o[0], &o[1], &p[1], &o[2], &o[3],
                                       &p[2], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], 0, 8),
              AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_jp2memtoraw_splanes(handle.get(), data.data(), size, 0, &p[0], &o[0], &o[1], nullptr, &o[2],
                                       &o[3], &p[2], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], 0, 8),
              AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_jp2memtoraw_splanes(handle.get(), data.data(), size, 0, &p[0], &o[0], &o[1], &p[1], &o[2],
                                       &o[3], &none, &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], 0, 8),
              AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_jp2memtoraw_splanes(handle.get(), nullptr, size, 0, &p[0], &o[0], &o[1], &p[1], &o[2], &o[3],
                                       &p[2], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], 0, 8),
              AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_jp2memtoraw_splanes(handle.get(), data.data(), 0, 0, &p[0], &o[0], &o[1], &p[1], &o[2], &o[3],
                                       &p[2], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], 0, 8),
              AJ2K_ERR_ARGUMENT);
    // 16 in the last argument is refused as unsupported rather than as a bad argument.
    EXPECT_EQ(aj2k_jp2memtoraw_splanes(handle.get(), data.data(), size, 0, &p[0], &o[0], &o[1], &p[1], &o[2],
                                       &o[3], &p[2], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], 0, 16),
              AJ2K_ERR_UNSUPPORTED);
    EXPECT_TRUE(planes.guardsIntact());
    EXPECT_EQ(aj2k_jp2memgetdims(nullptr, data.data(), size, 0, &o[0], &o[1], &o[2]), AJ2K_ERR_ARGUMENT);

    // other starts non-null, so the check after it shows that a failed init sets it to null.
    aj2k_context* other = reinterpret_cast<aj2k_context*>(&o);
    EXPECT_EQ(aj2k_initjp2(&other, AJ2K_API_VERSION + 1), AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(aj2k_initjp2(nullptr, AJ2K_API_VERSION), AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_setmaxthreads(handle.get(), 0), AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_setmaxthreads(nullptr, 4), AJ2K_ERR_ARGUMENT);
    EXPECT_EQ(aj2k_reuseimgmemory(nullptr, 1), AJ2K_ERR_ARGUMENT);
    // Deinit of a null handle returns AJ2K_OK.
    EXPECT_EQ(aj2k_deinitjp2(nullptr), AJ2K_OK);
}

TEST(Ajpeg2000, ReusedMemoryAndThreadsGiveTheSameOutputAsAFreshHandle)
{
    struct Step {
        const char* file;
        uint32_t reduction;
    };
    // Alternating precisions and sizes: tables and rows kept from one image must not leak into the next.
    const std::vector<Step> steps = {{"gray16_61x31.jp2", 0}, {"rgb24_61x31.jp2", 0}, {"yuv420_641x481.j2k", 1},
                                     {"gray16_61x31.jp2", 1}, {"yuv444_61x31.jp2", 0}, {"gray16_61x31.jp2", 0}};
    // One handle keeps its image memory and uses 4 threads through every step; a new handle per
    // step gives the reference output.
    auto reusing = openHandle();
    ASSERT_EQ(aj2k_reuseimgmemory(reusing.get(), 1), AJ2K_OK);
    ASSERT_EQ(aj2k_setmaxthreads(reusing.get(), 4), AJ2K_OK);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file);
        const auto data = fixtureBytes(step.file);
        uint32_t width = 0, height = 0;
        ASSERT_EQ(aj2k_jp2memgetdims(reusing.get(), data.data(), uint32_t(data.size()), 0, &width, &height, nullptr),
                  AJ2K_OK);
        width = evenUp(width >> step.reduction);
        height = evenUp(height >> step.reduction);
        GuardedPlanes kept(width, height);
        GuardedPlanes fresh(width, height);
        Outputs out;
        ASSERT_EQ(decodeInto(reusing.get(), data, step.reduction, kept, out), AJ2K_OK);
        auto freshHandle = openHandle();
        ASSERT_EQ(decodeInto(freshHandle.get(), data, step.reduction, fresh, out), AJ2K_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kept.plane(i), fresh.plane(i)) << "plane " << i;
    }
}

}  // namespace
