// The JPEG 2000 library's decoding budget against what a decode really allocates, counted by the
// allocator itself: the cost the library computes from the headers bounds the peak of every decode,
// and the largest shapes the budget accepts stay under it. Each family of shapes is pushed to the
// budget along the part of the cost it stresses.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <ajpeg2000.h>

#include "common/jpeg2000_streams.h"
#include "common/test_support.h"
#include "decode_cost.h"
#include "image_header.h"
#include "jpeg2000_memory/allocation_counter.h"

namespace {

namespace streams = tarn::test::jpeg2000;
using streams::shapeOf;
using tarn::test::AllocationCounter;

// Every measurement needs a counter that sees every allocation.
class Jpeg2000Memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AllocationCounter::seesEveryAllocation())
            GTEST_SKIP() << "this build's allocator does not report every allocation to the counter";
    }
};

// As many threads as the back end gives its handles.
constexpr int kThreads = 4;

struct HandleCloser {
    void operator()(aj2k_context* handle) const { aj2k_deinitjp2(handle); }
};

ajpeg2000::DecodeCost estimate(const std::vector<uint8_t>& data, uint32_t reduction)
{
    ajpeg2000::ImageHeader header;
    EXPECT_EQ(ajpeg2000::readImageHeader(data.data(), data.size(), AJ2K_INPUT_DETECT, header), AJ2K_OK);
    return ajpeg2000::estimateDecodeCost(header, reduction, kThreads, data.size());
}

struct Measured {
    int status = -1;
    int64_t peak = 0;  ///< heap growth during the call, the caller's planes included
};

/// Decodes `data` through the library as the back end does (a handle reusing its memory, four
/// threads), with planes allocated inside the measurement.
Measured decodeMeasured(const std::vector<uint8_t>& data, uint32_t reduction)
{
    aj2k_context* opened = nullptr;
    EXPECT_EQ(aj2k_initjp2(&opened, AJ2K_API_VERSION), AJ2K_OK);
    std::unique_ptr<aj2k_context, HandleCloser> handle(opened);
    aj2k_reuseimgmemory(handle.get(), 1);
    aj2k_setmaxthreads(handle.get(), kThreads);
    Measured measured;
    measured.peak = tarn::test::peakGrowthDuring([&] {
        uint32_t width = 0, height = 0;
        const auto size = static_cast<uint32_t>(data.size());
        measured.status =
            aj2k_jp2memgetdims(handle.get(), data.data(), size, AJ2K_INPUT_DETECT, &width, &height, nullptr);
        if (measured.status != AJ2K_OK)
            return;
        width = ((width >> reduction) + 1) & ~1u;
        height = ((height >> reduction) + 1) & ~1u;
        std::vector<uint8_t> y(size_t(width) * height), u(size_t(width / 2) * height), v(size_t(width / 2) * height);
        uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        uint32_t o[10];
        measured.status = aj2k_jp2memtoraw_splanes(handle.get(), data.data(), size, AJ2K_INPUT_DETECT, &planes[0],
                                                   &o[0], &o[1], &planes[1], &o[2], &o[3], &planes[2], &o[4], &o[5],
                                                   &o[6], &o[7], &o[8], &o[9], reduction, 8);
    });
    return measured;
}

std::string megabytes(int64_t bytes)
{
    return std::to_string(bytes / 1000000) + " MB";
}

// The counter sees what OpenJPEG allocates inside the library: one decoded component of 1024 x 1024
// takes 4 MB of samples, whatever else the decode needs.
TEST_F(Jpeg2000Memory, TheCounterSeesOpenJpegsAllocations)
{
    const Measured measured = decodeMeasured(streams::emptyCodestream(shapeOf(1024, 1024, 1, 6)), 0);
    ASSERT_EQ(measured.status, AJ2K_OK);
    const int64_t planes = 1024 * 1024 * 2;
    EXPECT_GE(measured.peak, planes + 1024 * 1024 * 4);
}

TEST_F(Jpeg2000Memory, TheComputedCostBoundsWhatADecodeAllocates)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t reduction;
    };
    std::vector<Case> cases;
    cases.push_back({"2048 x 2048, 4 x 4 code-blocks", streams::emptyCodestream(shapeOf(2048, 2048, 1, 2)), 0});
    cases.push_back({"the same at reduction 2", streams::emptyCodestream(shapeOf(2048, 2048, 1, 2)), 2});
    {
        auto s = shapeOf(1024, 1024, 3, 3);
        s.chromaDx = s.chromaDy = 2;
        cases.push_back({"1024 x 1024 4:2:0, 8 x 8 code-blocks", streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(512, 512, 1, 6);
        s.precinctLog2.assign(s.levels + 1, 1);
        cases.push_back({"512 x 512, 2 x 2 precincts (1 x 1 code-blocks)", streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(2048, 2048, 3, 6);
        s.precision = 12;
        s.tileWidth = s.tileHeight = 128;
        s.levels = 3;
        s.layers = 8;
        cases.push_back({"2048 x 2048 x 3, 12 bits, 128 x 128 tiles, 8 layers", streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(513, 3072, 3, 6);
        s.precision = 12;
        s.levels = 7;
        s.layers = 30;
        cases.push_back({"513 x 3072 x 3, 7 levels, 30 layers", streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(529, 524, 3, 6);
        s.codeBlockHeightLog2 = 3;
        s.tileWidth = s.tileHeight = 37;
        s.levels = 7;
        s.precinctLog2.assign(s.levels + 1, 4);
        cases.push_back({"529 x 524 x 3, 37 x 37 tiles, 16 x 16 precincts, 64 x 8 code-blocks",
                         streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(512, 512, 1, 6);
        s.layers = 400;
        s.precinctLog2.assign(s.levels + 1, 5);
        cases.push_back({"512 x 512, 400 layers, 32 x 32 precincts", streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(1024, 1024, 1, 6);
        s.tilePartCodeBlockLog2 = 3;
        cases.push_back({"tile-part header with 8 x 8 code-blocks", streams::emptyCodestream(s), 0});
    }
    {
        auto s = shapeOf(4096, 2160, 3, 5);
        s.precision = 16;
        cases.push_back({"4096 x 2160 4:4:4, 16 bits, reduction 1", streams::emptyCodestream(s), 1});
    }
    cases.push_back({"16 components, 1024 x 1024", streams::emptyCodestream(shapeOf(1024, 1024, 16, 6)), 0});
    {
        auto s = shapeOf(1024, 1024, 1, 6);
        s.tileWidth = s.tileHeight = 16;
        s.transformSegmentBytes = 16 * 1024;
        cases.push_back({"4096 tiles repeating 16 KB of transform records", streams::emptyCodestream(s), 0});
    }
    for (const char* fixture : {"yuv420_1920x1080.j2k", "yuv420_641x481.j2k", "rgb24_61x31.jp2", "gray16_61x31.jp2"})
        cases.push_back({fixture, tarn::test::readFile(tarn::test::dataPath(std::string("jpeg2000/") + fixture)), 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cost = estimate(c.data, c.reduction);
        const Measured measured = decodeMeasured(c.data, c.reduction);
        ASSERT_EQ(measured.status, AJ2K_OK);
        EXPECT_LE(measured.peak, int64_t(cost.total()))
            << "measured " << megabytes(measured.peak) << ", computed " << megabytes(int64_t(cost.total()));
    }
}

// For each family the largest shape the budget accepts is found from the computed cost; the library
// accepts it, decodes it within the budget, and refuses the next larger one.
TEST_F(Jpeg2000Memory, TheLargestAcceptedShapesStayUnderTheBudget)
{
    struct Family {
        const char* name;
        std::function<streams::StreamShape(uint32_t)> shapeAt;
        uint32_t smallest, largest, step;
    };
    const std::vector<Family> families = {
        {"4 x 4 code-blocks, 2048 wide", [](uint32_t h) { return shapeOf(2048, h, 1, 2); }, 64, 8192, 16},
        {"decoded samples: 4096 wide, 3 components of 16 bits",
         [](uint32_t h) {
             auto s = shapeOf(4096, h, 3, 6);
             s.precision = 16;
             return s;
         },
         64, 8192, 16},
        {"1 x 1 code-blocks, 1024 wide",
         [](uint32_t h) {
             auto s = shapeOf(1024, h, 1, 6);
             s.precinctLog2.assign(s.levels + 1, 1);
             return s;
         },
         16, 8192, 8},
        {"8 x 8 tiles of 16 components, 1024 wide",
         [](uint32_t h) {
             auto s = shapeOf(1024, h, 16, 6);
             s.tileWidth = s.tileHeight = 8;
             s.levels = 2;
             return s;
         },
         8, 1024, 8},
        {"quality layers, 64 x 64 with 4 x 4 precincts and 33 resolutions",
         [](uint32_t layers) {
             auto s = shapeOf(64, 64, 1, 6);
             s.levels = 32;
             s.precinctLog2.assign(s.levels + 1, 2);
             s.layers = layers;
             return s;
         },
         1, 65535, 1},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        auto fits = [&](uint32_t value) {
            return estimate(streams::emptyCodestream(family.shapeAt(value)), 0).total() <= AJ2K_MAX_DECODE_BYTES;
        };
        ASSERT_TRUE(fits(family.smallest));
        ASSERT_FALSE(fits(family.largest));
        uint32_t accepted = family.smallest, refused = family.largest;
        while (refused - accepted > family.step) {
            const uint32_t middle = accepted + (refused - accepted) / 2 / family.step * family.step;
            (fits(middle) ? accepted : refused) = middle;
        }
        const auto worst = streams::emptyCodestream(family.shapeAt(accepted));
        const Measured measured = decodeMeasured(worst, 0);
        EXPECT_EQ(measured.status, AJ2K_OK) << "parameter " << accepted;
        EXPECT_LE(measured.peak, int64_t(AJ2K_MAX_DECODE_BYTES)) << "measured " << megabytes(measured.peak);
        EXPECT_EQ(decodeMeasured(streams::emptyCodestream(family.shapeAt(refused)), 0).status, AJ2K_ERR_LIMIT);
        std::printf("[ worst    ] %s: parameter %u, peak %s of %s computed\n", family.name, accepted,
                    megabytes(measured.peak).c_str(), megabytes(int64_t(estimate(worst, 0).total())).c_str());
    }
}

// OpenJPEG keeps 4 bytes a sample for every component it decodes: the library has it decode only what
// the 4:2:2 output reads, never a component the output ignores nor a palette column it does not show.
TEST_F(Jpeg2000Memory, OnlyTheComponentsTheOutputReadsAreDecoded)
{
    constexpr uint32_t kSide = 1024;
    constexpr int64_t kComponentBytes = int64_t(kSide) * kSide * 4;
    streams::Jp2Boxes palette;
    for (uint8_t c = 0; c < AJ2K_MAX_COMPONENTS; ++c) {
        palette.palette.push_back({8, std::vector<uint32_t>(16, c * 16u)});
        palette.mappings.push_back({0, true, c});
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const auto indices = streams::emptyCodestream(shapeOf(kSide, kSide, 1, 6));
    const std::vector<Case> cases = {
        {"a code stream of 16 components", streams::emptyCodestream(shapeOf(kSide, kSide, 16, 6))},
        {"a JP2 whose palette has 16 columns", streams::jp2File(indices, palette)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured measured = decodeMeasured(c.data, 0);
        ASSERT_EQ(measured.status, AJ2K_OK);
        // Three components, the planes and working memory; all sixteen would need 64 MB of samples.
        EXPECT_LT(measured.peak, 5 * kComponentBytes) << megabytes(measured.peak);
    }
}

}  // namespace
