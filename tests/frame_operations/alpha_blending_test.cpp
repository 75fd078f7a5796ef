// VideoFrame::alphaBlending on frames: position, region, modes, refusals, mapping state.

#include <gtest/gtest.h>

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

TEST(AlphaBlending, NegativeXCountsFromTheRightAndBlendsTheFormula)
{
    struct Case {
        uint8_t target, overlay;
        int expected;
    };
    // 0 + 255 * 128 / 255 = 128, and 255 - 255 * 128 / 255 = 127.
    for (const Case& c : {Case{0, 255, 128}, Case{255, 0, 127}}) {
        VideoFrame target = makeFlatFrame(10, 4, F::Format_YUV420P, c.target, c.target, c.target);
        VideoFrame overlay = withoutAlpha(makeFlatFrame(8, 4, F::Format_YUV420P, c.overlay, c.overlay, c.overlay));
        // With x = -4 on a 10-wide target the overlay starts at column 6. Only 4 of its 8 columns
        // fit, and in chroma they start at 6 / 2 = 3.
        ASSERT_TRUE(target.alphaBlending(-4, 0, overlay, 128));
        // After a successful blend neither frame is left mapped, so the test maps the target
        // itself to read it.
        EXPECT_FALSE(target.isMapped());
        EXPECT_FALSE(overlay.isMapped());
        ASSERT_TRUE(target.map());
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(sampleAt(target.impl()->qVideoFrameY(), x, 3), x >= 6 ? c.expected : c.target) << x;
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), x, 1), x >= 3 ? c.expected : c.target) << x;
        target.unmap();
    }
}

TEST(AlphaBlending, ModesFollowAlphaAndTheOverlayAlphaPlane)
{
    struct Case {
        const char* name;
        int alpha;
        bool overlayAlpha;
        int expectedLuma;  // target 100, overlay 200, overlay alpha 51
    };
    // Constant 51 and per-pixel 51 agree because the overlay alpha is flat 51: 100 + 100 * 51 /
    // 255 = 120.
    const Case cases[] = {
        {"0 changes nothing", 0, true, 100},
        {"255 copies", 255, true, 200},
        {"constant 51", 51, false, 120},
        {"out of range with alpha plane: per pixel", 300, true, 120},
        {"out of range without alpha plane: copy", 300, false, 200},
        {"negative with alpha plane: per pixel", -1, true, 120},
    };
    for (const Case& c : cases) {
        VideoFrame target = makeFlatFrame(6, 6, F::Format_YUV422P, 100, 100, 100);
        VideoFrame overlay = makeFrame(
            4, 4, F::Format_YUV420P, [](int, int) { return uint8_t{200}; }, [](int, int) { return uint8_t{200}; },
            [](int, int) { return uint8_t{200}; }, [](int, int) { return uint8_t{51}; });
        if (!c.overlayAlpha)
            overlay = withoutAlpha(overlay);
        // The 4x4 overlay at (1, 1) covers luma 1..4, so (2, 2) is inside and (5, 5) is outside.
        ASSERT_TRUE(target.alphaBlending(1, 1, overlay, c.alpha)) << c.name;
        ASSERT_TRUE(target.map());
        EXPECT_EQ(sampleAt(target.impl()->qVideoFrameY(), 2, 2), c.expectedLuma) << c.name;
        EXPECT_EQ(sampleAt(target.impl()->qVideoFrameY(), 5, 5), 100) << c.name;
        // 4:2:2 target: chroma rows 1..4, columns 0..1 (x / 2 = 0, w / 2 = 2).
        EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), 1, 4), c.expectedLuma) << c.name;
        // Chroma row 5 is past rows 1..4, and V column 2 is past columns 0..1, so both keep 100.
        EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), 1, 5), 100) << c.name;
        EXPECT_EQ(sampleAt(target.impl()->qVideoFrameV(), 2, 1), 100) << c.name;
        target.unmap();
    }
}

// Each case must return false and leave both frames unmapped, even when the target was mapped
// before the call. The last block checks the target's samples were not written.
TEST(AlphaBlending, RefusalsLeaveBothFramesUnmapped)
{
    VideoFrame target = makeFlatFrame(8, 8, F::Format_YUV420P, 1, 1, 1);
    VideoFrame overlay420 = makeFlatFrame(4, 4, F::Format_YUV420P, 2, 2, 2);
    VideoFrame overlay422 = makeFlatFrame(4, 4, F::Format_YUV422P, 2, 2, 2);
    VideoFrame target444 = makeFlatFrame(8, 8, F::Format_YUV444P, 1, 1, 1);
    struct Case {
        const char* name;
        VideoFrame target;
        VideoFrame overlay;
        int x, y;
    };
    const Case cases[] = {
        {"overlay 4:2:2", target, overlay422, 0, 0},
        {"target 4:4:4", target444, overlay420, 0, 0},
        {"x at the width", target, overlay420, 8, 0},
        {"y below the bottom", target, overlay420, 0, 9},
        {"null overlay", target, VideoFrame(), 0, 0},
        {"null target", VideoFrame(), overlay420, 0, 0},
        {"blending a frame into itself", target, target, 0, 0},
    };
    for (const Case& c : cases) {
        VideoFrame t = c.target;
        // The default-constructed target has no impl, so it cannot be mapped first.
        if (t.impl()) {
            ASSERT_TRUE(t.map());  // mapped before: still unmapped afterwards
        }
        EXPECT_FALSE(t.alphaBlending(c.x, c.y, c.overlay, 128)) << c.name;
        EXPECT_FALSE(t.isMapped()) << c.name;
        EXPECT_FALSE(c.overlay.isMapped()) << c.name;
    }
    // Luma still all 1 shows that no refused call wrote into the target.
    ASSERT_TRUE(target.map());
    EXPECT_EQ(planeSamples(target.impl()->qVideoFrameY()), std::vector<uint8_t>(64, 1));
    target.unmap();
}

TEST(AlphaBlending, OverlayLargerThanTheRestOfTheFrameIsCut)
{
    // A 9x9 overlay at (3, 2) on a 7x5 target fits only 4 columns and 3 rows. Alpha 255 with no
    // alpha plane is Copy, so the kept part equals the overlay.
    VideoFrame target = makeFlatFrame(7, 5, F::Format_YUV420P, 0, 0, 0);
    VideoFrame overlay = withoutAlpha(makePatternFrame(9, 9, F::Format_YUV420P));
    ASSERT_TRUE(target.alphaBlending(3, 2, overlay, 255));
    ASSERT_TRUE(target.map());
    ASSERT_TRUE(overlay.map());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const int expected = (x >= 3 && y >= 2) ? sampleAt(overlay.impl()->qVideoFrameY(), x - 3, y - 2) : 0;
            EXPECT_EQ(sampleAt(target.impl()->qVideoFrameY(), x, y), expected) << x << "," << y;
        }
    // Chroma: w / 2 = 2 columns from x / 2 = 1, h / 2 = 1 row from y / 2 = 1.
    EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), 1, 1), sampleAt(overlay.impl()->qVideoFrameU(), 0, 0));
    EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), 2, 1), sampleAt(overlay.impl()->qVideoFrameU(), 1, 0));
    // Chroma column 3 is past the two copied columns 1..2, and row 2 is past the single copied
    // row.
    EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), 3, 1), 0);
    EXPECT_EQ(sampleAt(target.impl()->qVideoFrameU(), 1, 2), 0);
    target.unmap();
    overlay.unmap();
}

}  // namespace
}  // namespace tarn
