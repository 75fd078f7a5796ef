// Block geometry for PAL and NTSC, dequantisation, placing and clearing.

#include <gtest/gtest.h>

#include "codecs/wavelet/block.h"

namespace {

using namespace tarncodecs::_private;

// One expected row of block geometry: the block number sent at a transmission position, its
// component and level, and its rectangle in that component's plane. Only y and height differ
// between PAL and NTSC, so the other fields serve both.
struct Placement {
    int block;
    int component, level;
    uint32_t x, y, width, height;
};

// Transmission order with PAL positions and sizes (the table every field follows).
const Placement kPal[42] = {
    {6, 0, 1, 180, 0, 180, 144},   {9, 0, 1, 0, 144, 180, 144},   {20, 2, 2, 0, 72, 45, 72},
    {22, 1, 3, 23, 36, 22, 36},    {19, 1, 2, 0, 72, 45, 72},     {23, 2, 3, 23, 36, 22, 36},
    {17, 2, 2, 45, 0, 45, 72},     {25, 1, 3, 23, 0, 22, 36},     {16, 1, 2, 45, 0, 45, 72},
    {26, 2, 3, 23, 0, 22, 36},     {14, 2, 2, 45, 72, 45, 72},    {28, 1, 3, 0, 36, 23, 36},
    {13, 1, 2, 45, 72, 45, 72},    {29, 2, 3, 0, 36, 23, 36},     {11, 2, 1, 0, 144, 90, 144},
    {31, 1, 4, 12, 18, 11, 18},    {10, 1, 1, 0, 144, 90, 144},   {32, 2, 4, 12, 18, 11, 18},
    {8, 2, 1, 90, 0, 90, 144},     {34, 1, 4, 12, 0, 11, 18},     {7, 1, 1, 90, 0, 90, 144},
    {35, 2, 4, 12, 0, 11, 18},     {5, 2, 1, 90, 144, 90, 144},   {37, 1, 4, 0, 18, 12, 18},
    {4, 1, 1, 90, 144, 90, 144},   {38, 2, 4, 0, 18, 12, 18},     {2, 2, 0, 180, 0, 180, 288},
    {40, 1, 5, 0, 0, 12, 18},      {1, 1, 0, 180, 0, 180, 288},   {41, 2, 5, 0, 0, 12, 18},
    {0, 0, 0, 360, 0, 360, 288},   {39, 0, 5, 0, 0, 23, 18},      {12, 0, 2, 90, 72, 90, 72},
    {36, 0, 4, 0, 18, 23, 18},     {15, 0, 2, 90, 0, 90, 72},     {33, 0, 4, 23, 0, 22, 18},
    {18, 0, 2, 0, 72, 90, 72},     {30, 0, 4, 23, 18, 22, 18},    {21, 0, 3, 45, 36, 45, 36},
    {27, 0, 3, 0, 36, 45, 36},     {24, 0, 3, 45, 0, 45, 36},     {3, 0, 1, 180, 144, 180, 144},
};

// NTSC differs only in y and height: (y, height) per position.
const uint32_t kNtscRows[42][2] = {
    {0, 122},  {122, 121}, {61, 61}, {31, 30}, {61, 61},  {31, 30}, {0, 61},  {0, 31},  {0, 61},
    {0, 31},   {61, 61},   {31, 30}, {61, 61}, {31, 30},  {122, 121}, {16, 15}, {122, 121}, {16, 15},
    {0, 122},  {0, 16},    {0, 122}, {0, 16},  {122, 121}, {16, 15}, {122, 121}, {16, 15}, {0, 243},
    {0, 16},   {0, 243},   {0, 16},  {0, 243}, {0, 16},   {61, 61}, {16, 15}, {0, 61},  {0, 16},
    {61, 61},  {16, 15},   {31, 30}, {31, 30}, {0, 31},   {122, 121},
};

// Runs the same checks for the 288-row and 243-row fields at decimation 0. block_at maps each
// position to its block number, and each descriptor must match the table. The coverage sums check
// that block areas add up to whole planes. For PAL component 0, for example, the level 0 block
// alone is 360 × 288 = 103,680 of the 207,360 samples.
TEST(Block, GeometryOfPalAndNtscFields)
{
    for (uint32_t height : {288u, 243u}) {
        Block geometry;
        // Before initialise the query gives Block::kUnset, so geometry results mean something only
        // after initialise.
        EXPECT_EQ(geometry.luma_width(0), Block::kUnset);
        geometry.initialise(720, height, 0);
        uint64_t covered[3] = {0, 0, 0};
        for (int p = 0; p < 42; ++p) {
            const Placement& expected = kPal[p];
            ASSERT_EQ(geometry.block_at(p), expected.block) << p;
            const BlockDescriptor& d = geometry.descriptor(expected.block);
            // NTSC rows are looked up by position p, not by block number. Position 0 (block 6) is
            // 122 rows at y 0 and position 1 (block 9) is 121 rows at y 122, together the 243 rows
            // of the field.
            const uint32_t y = height == 288 ? expected.y : kNtscRows[p][0];
            const uint32_t h = height == 288 ? expected.height : kNtscRows[p][1];
            EXPECT_EQ(d.component, expected.component) << p;
            EXPECT_EQ(d.level, expected.level) << p;
            EXPECT_EQ(d.x, expected.x) << p;
            EXPECT_EQ(d.y, y) << p;
            EXPECT_EQ(d.width, expected.width) << p;
            EXPECT_EQ(d.height, h) << p;
            // Rows of component 0 are 720 samples apart and rows of the other two components 360.
            EXPECT_EQ(d.stride, d.component == 0 ? 720u : 360u);
            // The planes lie one after another in one area. Component 1 starts after the 720 ×
            // height samples of component 0, and component 2 starts a further 360 × height later,
            // at 1080 × height.
            EXPECT_EQ(d.planeOffset, d.component == 0 ? 0u : d.component == 1 ? 720u * height : 1080u * height);
            covered[d.component] += d.count();
        }
        EXPECT_EQ(covered[0], 720u * height);
        // For the two 360-wide components only their sum, 2 × 360 × height, is checked.
        EXPECT_EQ(covered[1] + covered[2], 720u * height);
    }
}

// With decimation 2 the decoded picture is 180 × 144. Blocks of levels 0 and 1 are left out, and
// kept blocks use the decoded width as stride and the decoded luma size, 180 × 144, as the offset
// of component 1.
TEST(Block, DecimationLeavesOutLowLevels)
{
    Block geometry;
    geometry.initialise(720, 288, 2);
    EXPECT_EQ(geometry.decoded_width(), 180u);
    EXPECT_EQ(geometry.decoded_height(), 144u);
    EXPECT_TRUE(geometry.descriptor(0).leftOut());    // level 0
    EXPECT_TRUE(geometry.descriptor(6).leftOut());    // level 1
    EXPECT_FALSE(geometry.descriptor(12).leftOut());  // level 2
    EXPECT_EQ(geometry.descriptor(12).stride, 180u);
    EXPECT_EQ(geometry.descriptor(13).planeOffset, 180u * 144u);
    uint32_t w, h;
    const uint32_t expected[6][2] = {{720, 288}, {360, 288}, {180, 144}, {90, 72}, {45, 36}, {720, 576}};
    for (uint32_t level = 0; level < 6; ++level) {
        // decodedSize halves only the width at level 1 and then also halves the height at each
        // further level, so 288 rows give 144 at level 2 and 72 at level 3.
        decodedSize(720, 288, level, w, h);
        EXPECT_EQ(w, expected[level][0]);
        EXPECT_EQ(h, expected[level][1]);
    }
    // Odd heights round up: 243 rows at level 3 are 243 / 4 = 60.75, giving 61.
    decodedSize(720, 243, 3, w, h);
    EXPECT_EQ(h, 61u);
}

// dequantise multiplies each level by the bin width, for example 32767 × 0.5 = 16383.5 and -32768
// × 0.5 = -16384.
TEST(Block, DequantisePlaceAndClear)
{
    BlockDescriptor d;
    d.x = 1;
    d.y = 2;
    d.width = 3;
    d.height = 2;
    d.stride = 5;
    d.planeOffset = 4;
    const int16_t levels[6] = {1, -2, 3, 32767, -32768, 0};
    float blockArray[6];
    Block::dequantise(d, 0.5f, levels, blockArray);
    EXPECT_EQ(blockArray[3], 16383.5f);
    EXPECT_EQ(blockArray[4], -16384.0f);
    Block::dequantise(d, 0.0f, levels, blockArray);  // a bin width of 0 zeroes the block
    for (float v : blockArray)
        EXPECT_EQ(v, 0.0f);

    Block::dequantise(d, 1.0f, levels, blockArray);
    std::vector<float> plane(4 + 5 * 4 + 1, 9.0f);
    // place writes the block row by row to planeOffset + (y + row) × stride + x + column. Level 0
    // lands at 4 + 2 × 5 + 1 = 15, and level 4 (row 1, column 1) lands at 4 + 3 × 5 + 2 = 21.
    Block::place(d, plane.data(), static_cast<uint32_t>(plane.size()), blockArray, 6);
    EXPECT_EQ(plane[4 + 2 * 5 + 1], 1.0f);
    EXPECT_EQ(plane[4 + 2 * 5 + 3], 3.0f);
    EXPECT_EQ(plane[4 + 3 * 5 + 2], -32768.0f);
    EXPECT_EQ(plane[4 + 2 * 5 + 4], 9.0f);  // outside the block
    // clear zeroes only the block's rectangle; column 4 lies past x + width = 4 and keeps 9.
    Block::clear(d, plane.data(), static_cast<uint32_t>(plane.size()));
    EXPECT_EQ(plane[4 + 3 * 5 + 1], 0.0f);
    EXPECT_EQ(plane[4 + 3 * 5 + 4], 9.0f);

    // Rows that would end beyond the buffer or read beyond the block array are not written.
    std::vector<float> shortPlane(4 + 2 * 5 + 4, 9.0f);
    // With 18 floats, row 0 (indices 15 to 17) fits, while row 1 would need indices 20 to 22, so
    // only row 0 is written.
    Block::place(d, shortPlane.data(), static_cast<uint32_t>(shortPlane.size()), blockArray, 6);
    EXPECT_EQ(shortPlane[4 + 2 * 5 + 1], 1.0f);
    std::vector<float> other(plane.size(), 9.0f);
    // A block array of 4 holds row 0 (entries 0 to 2) but not all of row 1 (entries 3 to 5), so
    // row 1 stays 9.
    Block::place(d, other.data(), static_cast<uint32_t>(other.size()), blockArray, 4);
    EXPECT_EQ(other[4 + 2 * 5 + 1], 1.0f);
    EXPECT_EQ(other[4 + 3 * 5 + 1], 9.0f);
}

}  // namespace
