// Hostile code streams whose headers promise more work than the decoding budget allows: the library
// refuses them with its limit error before OpenJPEG allocates anything, the back end gives no frame
// and stays usable. Legitimate large shapes still decode.

#include <gtest/gtest.h>

#include <ajpeg2000.h>

#include "codecs/backends/jpeg2000_decoder.h"
#include "common/jpeg2000_streams.h"
#include "jpeg2000/library_calls.h"

namespace {

using namespace tarn::test::ajpeg2000;
using tarncodecs::_private::Jpeg2000Decoder;
namespace streams = tarn::test::jpeg2000;
using streams::shapeOf;

std::unique_ptr<tarncodecs::EncodedFrame> unitOf(const std::vector<uint8_t>& bytes)
{
    return std::make_unique<tarncodecs::EncodedFrame>(
        tarncodecs::Buffer::copyOf(bytes.data(), static_cast<uint32_t>(bytes.size())), tarncodecs::JPEG2000);
}

struct HostileCase {
    const char* name;
    std::vector<uint8_t> data;
    int headerStatus;  ///< of aj2k_jp2memgetdims: what no reduction lowers
    int decodeStatus;  ///< of aj2k_jp2memtoraw_splanes at reduction 0
};

std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    cases.push_back({"8192 x 8192, 1 component, 4 x 4 code-blocks, empty packets",
                     streams::emptyCodestream(shapeOf(8192, 8192, 1, 2)), AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    for (uint32_t components : {4u, 16u}) {
        cases.push_back({components == 4 ? "2048 x 2048, 4 components, 4 x 4 code-blocks"
                                         : "2048 x 2048, 16 components, 4 x 4 code-blocks",
                         streams::emptyCodestream(shapeOf(2048, 2048, components, 2)), AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    }
    {
        // 1024 x 1024 JP2 whose palette has 255 columns, all mapped to channels.
        streams::Jp2Boxes boxes;
        for (uint32_t c = 0; c < 255; ++c) {
            boxes.palette.push_back({8, std::vector<uint32_t>(4, c)});
            boxes.mappings.push_back({0, true, static_cast<uint8_t>(c)});
        }
        cases.push_back({"1024 x 1024 JP2 with a 255-column palette",
                         streams::jp2File(streams::emptyCodestream(shapeOf(1024, 1024, 1, 6)), boxes), AJ2K_ERR_LIMIT,
                         AJ2K_ERR_LIMIT});
    }
    {
        // Precincts of 2 x 2 leave 1 x 1 code-blocks above the lowest resolution.
        auto s = shapeOf(4096, 4096, 1, 6);
        s.precinctLog2.assign(s.levels + 1, 1);
        cases.push_back(
            {"4096 x 4096 with 1 x 1 code-blocks", streams::emptyCodestream(s), AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    }
    {
        auto s = shapeOf(128, 128, 16, 6);
        s.tileWidth = s.tileHeight = 1;
        s.levels = 0;
        s.writtenTiles = 1;  // the cost follows from the main header
        cases.push_back({"16384 tiles of 16 components", streams::emptyCodestream(s), AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    }
    {
        auto s = shapeOf(256, 256, 16, 6);
        s.layers = 65535;
        s.levels = 32;
        s.withPackets = false;
        cases.push_back({"65535 quality layers, 16 components, 33 resolutions", streams::emptyCodestream(s),
                         AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    }
    {
        // A harmless main header; every tile-part header switches to 4 x 4 code-blocks.
        auto s = shapeOf(8192, 8192, 1, 6);
        s.tilePartCodeBlockLog2 = 2;
        cases.push_back({"tile-part headers switching to 4 x 4 code-blocks", streams::emptyCodestream(s),
                         AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    }
    {
        // OpenJPEG copies the main header's transform records into every tile.
        auto s = shapeOf(1024, 1024, 1, 6);
        s.tileWidth = s.tileHeight = 16;
        s.transformSegmentBytes = 48 * 1024;
        s.writtenTiles = 1;
        cases.push_back({"48 KB of transform records repeated in 4096 tiles", streams::emptyCodestream(s),
                         AJ2K_ERR_LIMIT, AJ2K_ERR_LIMIT});
    }
    {
        auto s = shapeOf(1024, 1024, 1, 6);
        s.precision = 38;
        cases.push_back({"38-bit samples", streams::emptyCodestream(s), AJ2K_ERR_UNSUPPORTED, AJ2K_ERR_UNSUPPORTED});
    }
    // Cheap headers, but 768 MB of decoded samples at full size: refused at reduction 0 only. With 16
    // components (OpenJPEG alone would decode all of them: 4 GB) only the three the output reads count.
    for (uint32_t components : {3u, 16u}) {
        cases.push_back({components == 3 ? "8192 x 8192, 3 components at full size"
                                         : "8192 x 8192, 16 components at full size",
                         streams::emptyCodestream(shapeOf(8192, 8192, components, 6)), AJ2K_OK, AJ2K_ERR_LIMIT});
    }
    return cases;
}

TEST(Jpeg2000Budget, HostileHeadersAreRefusedAndTheBackEndStaysUsable)
{
    auto handle = openHandle();
    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
    ASSERT_TRUE(decoder.init());
    for (const auto& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<uint32_t>(c.data.size());
        uint32_t width = 0, height = 0;
        EXPECT_EQ(aj2k_jp2memgetdims(handle.get(), c.data.data(), size, AJ2K_INPUT_DETECT, &width, &height, nullptr),
                  c.headerStatus);
        // Planes as small as possible: a refusal writes nothing.
        GuardedPlanes planes(2, 2);
        Outputs out;
        EXPECT_EQ(decodeInto(handle.get(), c.data, 0, planes, out), c.decodeStatus);
        EXPECT_TRUE(planes.guardsIntact());
        EXPECT_TRUE(decoder.decode(unitOf(c.data)).empty());
        EXPECT_TRUE(decoder.isInitialized());
    }
    const auto frames = decoder.decode(unitOf(fixtureBytes("yuv420_641x481.j2k")));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->width(), 642u);
    GuardedPlanes planes(642, 482);
    Outputs out;
    EXPECT_EQ(decodeInto(handle.get(), fixtureBytes("yuv420_641x481.j2k"), 0, planes, out), AJ2K_OK);
}

// Large legitimate shapes within the budget still decode, at full size or reduced: 4K 4:4:4 at 16 bits,
// and the shapes of the largest public conformance code streams (p0_05, p0_07, p0_08, p1_04, p1_05).
TEST(Jpeg2000Budget, LegitimateLargeShapesDecode)
{
    struct Case {
        const char* name;
        streams::StreamShape shape;
        uint32_t reduction;
    };
    auto uhd = shapeOf(4096, 2160, 3, 5);
    uhd.precision = 16;
    auto tiled = uhd;
    tiled.tileWidth = tiled.tileHeight = 512;
    auto large = shapeOf(8192, 8192, 3, 6);
    auto p0_05 = shapeOf(1024, 1024, 4, 5);
    p0_05.chromaDx = p0_05.chromaDy = 2;
    p0_05.levels = 6;
    p0_05.layers = 7;
    auto p0_07 = shapeOf(2048, 2048, 3, 6);
    p0_07.precision = 12;
    p0_07.isSigned = true;
    p0_07.tileWidth = p0_07.tileHeight = 128;
    p0_07.levels = 3;
    p0_07.layers = 8;
    auto p0_08 = shapeOf(513, 3072, 3, 6);
    p0_08.precision = 12;
    p0_08.levels = 7;
    p0_08.layers = 30;
    auto p1_04 = shapeOf(1024, 1024, 1, 6);
    p1_04.precision = 12;
    p1_04.tileWidth = p1_04.tileHeight = 128;
    p1_04.levels = 3;
    auto p1_05 = shapeOf(529, 524, 3, 6);
    p1_05.codeBlockHeightLog2 = 3;
    p1_05.tileWidth = p1_05.tileHeight = 37;
    p1_05.levels = 7;
    p1_05.layers = 2;
    p1_05.componentTransform = true;
    p1_05.precinctLog2.assign(p1_05.levels + 1, 4);
    const std::vector<Case> cases = {
        {"4096 x 2160 4:4:4, 16 bits, 32 x 32 code-blocks", uhd, 0},
        {"the same in 512 x 512 tiles", tiled, 0},
        {"8192 x 8192 x 3 at reduction 2", large, 2},
        {"like p0_05: 1024 x 1024 x 4, subsampled, 32 x 32 code-blocks, 7 layers", p0_05, 0},
        {"like p0_07: 2048 x 2048 x 3, 12 bits, 256 tiles, 8 layers", p0_07, 0},
        {"like p0_08: 513 x 3072 x 3, 12 bits, 7 levels, 30 layers", p0_08, 0},
        {"like p1_04: 1024 x 1024, 12 bits, 64 tiles", p1_04, 0},
        {"like p1_05: 529 x 524 x 3, 225 tiles, 16 x 16 precincts, 64 x 8 code-blocks", p1_05, 0},
    };
    auto handle = openHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeWhole(handle.get(), streams::emptyCodestream(c.shape), c.reduction);
        EXPECT_EQ(decoded.status, AJ2K_OK);
        EXPECT_EQ(decoded.width, evenUp(c.shape.width >> c.reduction));
    }
}

}  // namespace
