// Reading whether an H.264 sequence may reorder its pictures, from the committed streams' own parameter
// sets, and from damaged ones.

#include <gtest/gtest.h>

#include "codecs/backends/h264_sequence_info.h"
#include "common/test_support.h"
#include "sample-media/sample_media.h"

namespace {

using tarncodecs::_private::h264HasIdrSlice;
using tarncodecs::_private::h264SequenceMayReorder;

TEST(H264SequenceInfo, ReadsTheProfileAndPictureOrderType)
{
    const struct {
        const char* file;
        bool mayReorder;
    } cases[] = {
        {"h264_baseline_62x34.h264", false},        // Baseline profile
        {"h264_bframes_62x34.h264", true},          // High, picture order count type 0
        {"h264_frext_mmco4_7au.264", true},         // High, no VUI
        {"h264_pyramid_nobsrestriction_9f.mp4", true},
        {"h264_high_undeclared_noreorder_64x64.264", true},  // High, type 0, though it never reorders
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto media = tarnsamples::readPackets(tarn::test::dataPath(c.file));
        ASSERT_FALSE(media.packets.empty());
        bool mayReorder = !c.mayReorder;
        ASSERT_TRUE(h264SequenceMayReorder(media.packets[0].data(), media.packets[0].size(), mayReorder));
        EXPECT_EQ(mayReorder, c.mayReorder);
    }
}

TEST(H264SequenceInfo, DamagedOrMissingParameterSetsSayNothing)
{
    const auto media = tarnsamples::readPackets(tarn::test::dataPath("h264_bframes_62x34.h264"));
    ASSERT_GT(media.packets.size(), 1u);
    const std::vector<uint8_t>& first = media.packets[0];
    bool mayReorder = true;
    EXPECT_FALSE(h264SequenceMayReorder(media.packets[1].data(), media.packets[1].size(), mayReorder));  // no SPS
    EXPECT_FALSE(h264SequenceMayReorder(nullptr, 0, mayReorder));
    // Every truncation of the first unit either reads the answer or refuses, never reading past the end.
    for (size_t size = 0; size < first.size(); ++size) {
        std::vector<uint8_t> cut(first.begin(), first.begin() + std::ptrdiff_t(size));
        bool answer = false;
        if (h264SequenceMayReorder(cut.data(), cut.size(), answer)) {
            EXPECT_TRUE(answer) << size;
        }
    }
    // An exponent longer than 32 bits is refused.
    const std::vector<uint8_t> endless = {0, 0, 1, 0x67, 100, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(h264SequenceMayReorder(endless.data(), endless.size(), mayReorder));
    EXPECT_TRUE(mayReorder);  // unchanged
}

TEST(H264SequenceInfo, FindsIdrSlices)
{
    const auto media = tarnsamples::readPackets(tarn::test::dataPath("h264_high_undeclared_noreorder_64x64.264"));
    ASSERT_EQ(media.packets.size(), 20u);
    for (size_t i = 0; i < media.packets.size(); ++i)
        EXPECT_EQ(h264HasIdrSlice(media.packets[i].data(), media.packets[i].size()), i % 10 == 0) << i;
    EXPECT_FALSE(h264HasIdrSlice(nullptr, 0));
    const uint8_t cut[] = {0, 0, 1};
    EXPECT_FALSE(h264HasIdrSlice(cut, sizeof cut));
}

}  // namespace
