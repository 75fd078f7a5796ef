// How the library turns channels into 4:2:2: grey in studio range like RGB, JP2 palettes and channel
// definitions applied to the output channels only, components the output does not read, and headers
// whose palette or mapping cannot be honoured.

#include <gtest/gtest.h>

#include <algorithm>

#include <ajpeg2000.h>

#include "common/jpeg2000_streams.h"
#include "jpeg2000/library_calls.h"
#include "jpeg2000/lossless_encode.h"

namespace {

using namespace tarn::test::ajpeg2000;
using tarn::test::encodeLossless;
namespace streams = tarn::test::jpeg2000;

// An even width, so the half-width chroma planes of the 4:2:2 output hold exactly 31 samples.
constexpr uint32_t kWidth = 62;
constexpr uint32_t kHeight = 16;

/// A ramp over the whole 8-bit range (0 and 255 included), different on every row.
std::vector<uint16_t> greyRamp()
{
    std::vector<uint16_t> samples(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x)
            samples[y * kWidth + x] = static_cast<uint16_t>(std::min(255u, (x * 255) / (kWidth - 1) + y % 2));
    }
    return samples;
}

/// Palette indices 0..9, cycling; a 7-entry palette sees 7, 8 and 9 as its last entry.
std::vector<uint16_t> paletteIndices()
{
    std::vector<uint16_t> indices(kWidth * kHeight);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>((i * 7 + i / kWidth) % 10);
    return indices;
}

// Entry 0 is black and entry 6 is white, so the palettes reach both ends of the 8-bit range.
const std::vector<std::array<uint16_t, 3>> kColours = {{0, 0, 0},     {255, 0, 0},  {0, 255, 0},    {0, 0, 255},
                                                       {255, 255, 0}, {12, 34, 56}, {255, 255, 255}};

/// The RGB planes a palette image stands for: each index looked up, clamped to the last entry.
std::vector<std::vector<uint16_t>> lookedUp(const std::vector<uint16_t>& indices)
{
    std::vector<std::vector<uint16_t>> planes(3, std::vector<uint16_t>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) {
        const auto& colour = kColours[std::min<size_t>(indices[i], kColours.size() - 1)];
        for (int c = 0; c < 3; ++c)
            planes[c][i] = colour[c];
    }
    return planes;
}

/// A palette column holding channel `c` of the colours at `depth` bits (8-bit values scaled exactly).
streams::PaletteColumn paletteColumn(int c, uint32_t depth = 8)
{
    streams::PaletteColumn column{depth, {}};
    for (const auto& colour : kColours)
        column.values.push_back(depth == 16 ? colour[c] * 257u : colour[c]);
    return column;
}

TEST(Ajpeg2000Channels, GreyIsStudioRangeLumaExactlyLikeRgbWithEqualChannels)
{
    const auto grey = greyRamp();
    // The same ramp as one grey component and as three equal RGB components; both must decode to
    // identical 4:2:2 planes.
    const auto greyStream = encodeLossless(kWidth, kHeight, {grey});
    const auto rgbStream = encodeLossless(kWidth, kHeight, {grey, grey, grey});
    ASSERT_FALSE(greyStream.empty());
    auto handle = openHandle();
    const auto fromGrey = decodeWhole(handle.get(), greyStream);
    const auto fromRgb = decodeWhole(handle.get(), rgbStream);
    ASSERT_EQ(fromGrey.status, AJ2K_OK);
    ASSERT_EQ(fromRgb.status, AJ2K_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fromGrey.planes[i], fromRgb.planes[i]) << "plane " << i;

    const auto& y = fromGrey.planes[0];
    // Studio range: 0 maps to 16 and 255 to 235, and the ramp reaches both ends.
    EXPECT_EQ(*std::min_element(y.begin(), y.end()), 16);   // black
    EXPECT_EQ(*std::max_element(y.begin(), y.end()), 235);  // white
    // Luma is 16 + 219*v/255, rounded; at column 31 on row 0, v = 7905/61 = 129, so 16 + (28251 +
    // 127)/255 = 16 + 111 = 127.
    EXPECT_EQ(y[kWidth / 2], 16 + (219 * grey[kWidth / 2] + 127) / 255);
    // The U plane of a grey picture is neutral 128 throughout.
    EXPECT_TRUE(std::all_of(fromGrey.planes[1].begin(), fromGrey.planes[1].end(), [](uint8_t v) { return v == 128; }));
}

TEST(Ajpeg2000Channels, PaletteImagesDecodeLikeTheRgbTheyStandFor)
{
    const auto indices = paletteIndices();
    const auto indexStream = encodeLossless(kWidth, kHeight, {indices});
    const auto rgbStream = encodeLossless(kWidth, kHeight, lookedUp(indices));
    ASSERT_FALSE(indexStream.empty());
    auto handle = openHandle();
    // The reference is the RGB the palette stands for, encoded and decoded directly; every palette
    // case must match it exactly.
    const auto expected = decodeWhole(handle.get(), rgbStream);
    ASSERT_EQ(expected.status, AJ2K_OK);

    struct Case {
        const char* name;
        streams::Jp2Boxes boxes;
    };
    // Each mapping entry takes component 0 through palette column n, in the JP2 component-mapping
    // order: component, palette flag, column.
    const std::vector<streams::ComponentMapping> threeColumns = {{0, true, 0}, {0, true, 1}, {0, true, 2}};
    // The leading 16 is the JP2 sRGB colour space; channel definitions list channel, type and
    // association, so type 1 with association 0 marks the first column as opacity, and
    // associations 3, 2, 1 reorder B, G, R into R, G, B.
    const std::vector<Case> cases = {
        {"R, G, B columns", {16, {paletteColumn(0), paletteColumn(1), paletteColumn(2)}, threeColumns, {}}},
        {"16-bit columns", {16, {paletteColumn(0, 16), paletteColumn(1, 16), paletteColumn(2, 16)}, threeColumns, {}}},
        {"B, G, R columns put in order by channel definitions",
         {16,
          {paletteColumn(2), paletteColumn(1), paletteColumn(0)},
          threeColumns,
          {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}}}},
        {"an opacity column before the colours",
         {16,
          {streams::PaletteColumn{8, std::vector<uint32_t>(kColours.size(), 255)}, paletteColumn(0), paletteColumn(1),
           paletteColumn(2)},
          {{0, true, 0}, {0, true, 1}, {0, true, 2}, {0, true, 3}},
          {{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeWhole(handle.get(), streams::jp2File(indexStream, c.boxes));
        ASSERT_EQ(decoded.status, AJ2K_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(decoded.planes[i], expected.planes[i]) << "plane " << i;
    }
}

TEST(Ajpeg2000Channels, GreyPaletteGivesStudioRangeLuma)
{
    const auto indices = paletteIndices();
    const auto indexStream = encodeLossless(kWidth, kHeight, {indices});
    // The grey the palette stands for, encoded directly.
    std::vector<uint16_t> grey(indices.size());
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = kColours[std::min<size_t>(indices[i], kColours.size() - 1)][0];
    auto handle = openHandle();
    const auto expected = decodeWhole(handle.get(), encodeLossless(kWidth, kHeight, {grey}));
    // Colour space 17 (JP2 greyscale) with one column of the colours' red values, so the single
    // channel must decode like the grey encoded directly.
    const streams::Jp2Boxes greyPalette{17, {paletteColumn(0)}, {{0, true, 0}}, {}};
    const auto decoded = decodeWhole(handle.get(), streams::jp2File(indexStream, greyPalette));
    ASSERT_EQ(decoded.status, AJ2K_OK);
    ASSERT_EQ(expected.status, AJ2K_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decoded.planes[i], expected.planes[i]) << "plane " << i;
}

// Channels the output does not read (alpha, extra components) change nothing: a five-component code
// stream decodes like its first three.
TEST(Ajpeg2000Channels, ComponentsBeyondTheColoursDoNotChangeThePicture)
{
    const auto planes = lookedUp(paletteIndices());
    auto five = planes;
    // Component 3 is a constant 200 and component 4 holds the raw indices; neither may reach the
    // three output planes.
    five.push_back(std::vector<uint16_t>(planes[0].size(), 200));
    five.push_back(paletteIndices());
    auto handle = openHandle();
    const auto expected = decodeWhole(handle.get(), encodeLossless(kWidth, kHeight, planes));
    const auto decoded = decodeWhole(handle.get(), encodeLossless(kWidth, kHeight, five));
    ASSERT_EQ(decoded.status, AJ2K_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decoded.planes[i], expected.planes[i]) << "plane " << i;
}

TEST(Ajpeg2000Channels, PalettesAndMappingsThatCannotBeHonouredAreRefused)
{
    const auto indexStream = encodeLossless(kWidth, kHeight, {paletteIndices()});
    // AJ2K_MAX_COMPONENTS + 1 palette columns, each mapped, puts the channel count one past the
    // limit.
    std::vector<streams::PaletteColumn> wide(AJ2K_MAX_COMPONENTS + 1, paletteColumn(0));
    std::vector<streams::ComponentMapping> wideMapping;
    for (uint8_t c = 0; c < wide.size(); ++c)
        wideMapping.push_back({0, true, c});
    const std::vector<streams::ComponentMapping> rgbMapping = {{0, true, 0}, {0, true, 1}, {0, true, 2}};
    const std::vector<streams::PaletteColumn> rgbColumns = {paletteColumn(0), paletteColumn(1), paletteColumn(2)};

    struct Case {
        const char* name;
        streams::Jp2Boxes boxes;
        int status;
    };
    // Colour space 12 is the JP2 enumerated CMYK space, which the library refuses as unsupported
    // rather than as a header error.
    const std::vector<Case> cases = {
        {"more channels after the palette than components allowed", {16, wide, wideMapping, {}}, AJ2K_ERR_LIMIT},
        {"a mapping naming a missing component",
         {16, rgbColumns, {{0, true, 0}, {1, true, 1}, {0, true, 2}}, {}},
         AJ2K_ERR_HEADER},
        {"a mapping naming a missing palette column",
         {16, rgbColumns, {{0, true, 0}, {0, true, 1}, {0, true, 5}}, {}},
         AJ2K_ERR_HEADER},
        {"a definition naming a missing channel", {16, rgbColumns, rgbMapping, {{7, 0, 1}}}, AJ2K_ERR_HEADER},
        {"a mapping without a palette", {16, {}, rgbMapping, {}}, AJ2K_ERR_HEADER},
        {"CMYK", {12, {paletteColumn(0), paletteColumn(1), paletteColumn(2), paletteColumn(0)},
                  {{0, true, 0}, {0, true, 1}, {0, true, 2}, {0, true, 3}}, {}}, AJ2K_ERR_UNSUPPORTED},
    };
    auto handle = openHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guards catch any write outside the planes, even when the header is refused.
        GuardedPlanes planes(kWidth, kHeight);
        Outputs out;
        EXPECT_EQ(decodeInto(handle.get(), streams::jp2File(indexStream, c.boxes), 0, planes, out), c.status);
        EXPECT_TRUE(planes.guardsIntact());
    }
}

}  // namespace
