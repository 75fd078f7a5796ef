// The level tables between studio and full range, and their use on a plane's visible samples only.

#include <gtest/gtest.h>

#include <vector>

#include "codecs/planes/range_levels.h"

namespace tarn::planes {
namespace {

// levelTable is indexed by an input level from 0 to 255; each case checks the output level for one
// pair of ranges and one kind of plane.
TEST(RangeLevels, TablesMapTheEndsOfEachRangeOntoTheOther)
{
    struct Case {
        ColorRange from;
        ColorRange to;
        bool chroma;
        int in;
        int out;
    };
    // Studio levels outside 16 to 235 (luma) or 16 to 240 (chroma) clamp to the full ends. Luma
    // 126 and full 128 map onto each other: (126 − 16) × 255 / 219 ≈ 128.1, and 16 + 128 × 219 /
    // 255 ≈ 125.9. Chroma 128 stays neutral both ways, and a same-range table keeps every level.
    const Case cases[] = {
        {ColorRange::Studio, ColorRange::Full, false, 16, 0},    {ColorRange::Studio, ColorRange::Full, false, 235, 255},
        {ColorRange::Studio, ColorRange::Full, false, 0, 0},     {ColorRange::Studio, ColorRange::Full, false, 255, 255},
        {ColorRange::Studio, ColorRange::Full, false, 126, 128}, {ColorRange::Studio, ColorRange::Full, true, 16, 0},
        {ColorRange::Studio, ColorRange::Full, true, 240, 255},  {ColorRange::Studio, ColorRange::Full, true, 128, 128},
        {ColorRange::Full, ColorRange::Studio, false, 0, 16},    {ColorRange::Full, ColorRange::Studio, false, 255, 235},
        {ColorRange::Full, ColorRange::Studio, false, 128, 126}, {ColorRange::Full, ColorRange::Studio, true, 0, 16},
        {ColorRange::Full, ColorRange::Studio, true, 255, 240},  {ColorRange::Full, ColorRange::Studio, true, 128, 128},
        {ColorRange::Full, ColorRange::Full, false, 7, 7},       {ColorRange::Studio, ColorRange::Studio, true, 250, 250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelTable(c.from, c.to, c.chroma)[static_cast<size_t>(c.in)], c.out)
            << static_cast<int>(c.from) << " to " << static_cast<int>(c.to) << (c.chroma ? " chroma " : " luma ")
            << c.in;
    }
    // Every table rises monotonically: no level overtakes another.
    for (const ColorRange from : {ColorRange::Studio, ColorRange::Full}) {
        for (const ColorRange to : {ColorRange::Studio, ColorRange::Full}) {
            for (const bool chroma : {false, true}) {
                const LevelTable& table = levelTable(from, to, chroma);
                // Starting at 1 keeps value − 1 in range, so the 255 neighbouring pairs cover the
                // whole table.
                for (size_t value = 1; value < 256; ++value)
                    EXPECT_LE(table[value - 1], table[value]);
            }
        }
    }
}

TEST(RangeLevels, MapLevelsChangesTheVisibleSamplesOnly)
{
    // Every byte starts at 255, which full-to-studio luma maps to 235, so a changed byte is easy
    // to tell from an untouched one.
    std::vector<uint8_t> memory(3 * 8, 255);  // 3 rows of 5 samples at a stride of 8
    const MutablePlaneView plane = MutablePlaneView::inBuffer(memory.data(), 24, 8, 5, 3);
    ASSERT_TRUE(plane);
    mapLevels(plane, levelTable(ColorRange::Full, ColorRange::Studio, false));
    // Columns 0 to 4 of each 8-byte row are visible and must read 235; columns 5 to 7, padding,
    // must keep 255.
    for (size_t i = 0; i < memory.size(); ++i)
        EXPECT_EQ(memory[i], i % 8 < 5 ? 235 : 255) << i;
}

}  // namespace
}  // namespace tarn::planes
