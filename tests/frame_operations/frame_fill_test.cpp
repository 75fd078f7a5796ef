// The rectangle fills on mapped frames, and the small metadata operations.

#include <gtest/gtest.h>

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

// Which samples of a plane differ from `before`, as a picture of '.' and '#'.
std::string changedSamples(const QVideoFrame& plane, uint8_t before)
{
    // Each row becomes one character per sample, '#' where it differs from `before`, closed by
    // '|'. For example, a 3 x 2 plane where only (1,0) changed gives ".#.|...|".
    std::string out;
    for (int y = 0; y < plane.height(); ++y) {
        for (int x = 0; x < plane.width(); ++x)
            out += sampleAt(plane, x, y) == before ? '.' : '#';
        out += '|';
    }
    return out;
}

// The expected values are the limited-range BT.601 ones: white gives luma 235 and black gives 16,
// both with neutral chroma 128. A 4 x 4 4:2:0 frame has 16 luma samples and 2 x 2 chroma samples
// per plane. The top byte of each colour is 0xFF.
TEST(FrameFill, RgbColoursBecomeBt601Samples)
{
    struct Case {
        unsigned int rgb;
        int y, u, v;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 235, 128, 128},
        {0xFF000000u, 16, 128, 128},
        {0xFFFF0000u, 81, 90, 239},
    };
    for (const Case& c : cases) {
        // The starting samples 1, 2 and 3 differ from every expected value, so a flat plane
        // afterwards shows that every sample was written.
        VideoFrame frame = makeFlatFrame(4, 4, F::Format_YUV420P, 1, 2, 3);
        ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
        frame.fillRgb(c.rgb, tarn::Rect{0, 0, 4, 4});
        // The colour is printed in hex so a failure names its case.
        EXPECT_EQ(planeSamples(frame.impl()->qVideoFrameY()), std::vector<uint8_t>(16, c.y)) << std::hex << c.rgb;
        EXPECT_EQ(planeSamples(frame.impl()->qVideoFrameU()), std::vector<uint8_t>(4, c.u)) << std::hex << c.rgb;
        EXPECT_EQ(planeSamples(frame.impl()->qVideoFrameV()), std::vector<uint8_t>(4, c.v)) << std::hex << c.rgb;
        frame.unmap();
    }
}

// The pictures are what each case expects, not a rule they derive. A 5 x 5 4:2:0 frame has 3 x 3
// chroma, and luma (1,1,3,3) changes chroma rows and columns 1 and 2. Width and height 0 from a
// negative corner cover the whole 4 x 2 frame and its 2 x 2 4:2:2 chroma. Column 5 alone of a
// 6-wide 4:2:0 frame changes no chroma sample. For 4:4:4, chroma gets the same clipped rectangle
// as luma.
TEST(FrameFill, RectanglesClipAndAddressChroma)
{
    struct Case {
        const char* name;
        int width, height;
        TarnPixelFormat format;
        int x, y, w, h;
        std::string luma, chroma;
    };
    const Case cases[] = {
        {"5x5 (1,1,3,3)", 5, 5, F::Format_YUV420P, 1, 1, 3, 3, ".....|.###.|.###.|.###.|.....|", "...|.##|.##|"},
        {"x beyond the width", 5, 5, F::Format_YUV420P, 7, 0, 2, 2, ".....|.....|.....|.....|.....|", "...|...|...|"},
        {"negative corner, sizes to the edge", 4, 2, F::Format_YUV422P, -3, -1, 0, 0, "####|####|", "##|##|"},
        {"last odd column of an even width", 6, 2, F::Format_YUV420P, 5, 0, 1, 2, ".....#|.....#|", "...|"},
        {"4:4:4 uses the luma rectangle", 3, 3, F::Format_YUV444P, 1, 0, 5, 2, ".##|.##|...|", ".##|.##|...|"},
    };
    for (const Case& c : cases) {
        // U and V both start at 2, so the same chroma picture is expected for each.
        VideoFrame frame = makeFlatFrame(c.width, c.height, c.format, 1, 2, 2);
        ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
        frame.impl()->fill(200, 100, 50, c.x, c.y, c.w, c.h);
        EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameY(), 1), c.luma) << c.name;
        EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameU(), 2), c.chroma) << c.name;
        EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameV(), 2), c.chroma) << c.name;
        frame.unmap();
    }
}

// Only fillY and fillU are called on a 4:4:4 frame, so U must match luma and V must stay
// untouched. The cases show that a width or height below 1 runs to the plane's edge. A negative
// corner keeps its size from that corner: {-2,-2,3,3} reaches only (0,0).
TEST(FrameFill, SinglePlaneFillsStayInsideTheirPlane)
{
    struct Case {
        const char* name;
        tarn::Rect rect;
        std::string luma;
    };
    const Case cases[] = {
        {"inside", {1, 1, 2, 1}, "....|.##.|....|"},
        {"width and height below 1 reach the edges", {2, 1, 0, -1}, "....|..##|..##|"},
        {"reaching past the plane is clipped", {3, 2, 10, 10}, "....|....|...#|"},
        {"entirely outside", {9, 9, 2, 2}, "....|....|....|"},
        {"negative position", {-2, -2, 3, 3}, "#...|....|....|"},
    };
    for (const Case& c : cases) {
        VideoFrame frame = makeFlatFrame(4, 3, F::Format_YUV444P, 1, 2, 2);
        ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
        frame.fillY(9, c.rect);
        frame.fillU(9, c.rect);
        EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameY(), 1), c.luma) << c.name;
        EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameU(), 2), c.luma) << c.name;
        // V must come through unchanged, so each fill writes its own plane only.
        EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameV(), 2), "....|....|....|") << c.name;
        frame.unmap();
    }
}

// The packed value splits as Y 0xC8, U 0x64 and V 0x32, read from the second-highest byte
// downward. The rectangle {-2,2,3,9} is expected to change rows 2 and 3, columns 0 to 2.
TEST(FrameFill, FillYuvThroughTheHandleClipsToTheFrame)
{
    VideoFrame frame = makeFlatFrame(4, 4, F::Format_YUV444P, 1, 2, 2);
    ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
    frame.fillYuv(0x00C86432u, tarn::Rect{-2, 2, 3, 9});
    EXPECT_EQ(changedSamples(frame.impl()->qVideoFrameY(), 1), "....|....|###.|###.|");
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameY(), 0, 3), 0xC8);
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameU(), 0, 3), 0x64);
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameV(), 0, 3), 0x32);
    frame.unmap();

    // A default-constructed frame is null; filling it must return without making it non-null.
    VideoFrame null;
    null.fillYuv(0, tarn::Rect{0, 0, 1, 1});
    EXPECT_TRUE(null.isNull());
}

// The last two expectations show that the image-assigned flag and the scale are not among the
// fields copied. The destination's scale stays at 1.
TEST(FrameMetadata, SetSomeParametersFromCopiesTheListedFieldsOnly)
{
    VideoFrameQt from;
    from.setId(3);
    from.setAttachedData("a");
    from.setViewName("v");
    from.setStreamId(4);
    from.setDecodingDurationNanoSecs(5);
    from.setScale(2, 2);
    tarn::Image image;
    image.setType('j');
    from.setImage(image);

    VideoFrameQt to;
    to.setSomeParametersFrom(from);
    EXPECT_EQ(to.id(), 3u);
    EXPECT_EQ(to.attachedData(), QByteArray("a"));
    EXPECT_EQ(to.viewName(), QByteArray("v"));
    EXPECT_EQ(to.streamId(), 4u);
    EXPECT_EQ(to.decodingDurationNanoSecs(), 5);
    EXPECT_EQ(to.image().type(), 'j');
    EXPECT_FALSE(to.isImageAssigned());
    EXPECT_EQ(to.getScaleX(), 1);
}

TEST(FrameFill, ReadOnlyMappingIsNotWrittenThrough)
{
    // Fills write only planes mapped for writing; a frame mapped for reading keeps every sample.
    VideoFrame frame = makePatternFrame(6, 4, F::Format_YUV420P);
    // Snapshots are taken through the read-only mapping, so they are what the fills below must
    // leave unchanged.
    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    const std::vector<uint8_t> y = planeSamples(frame.impl()->qVideoFrameY());
    const std::vector<uint8_t> u = planeSamples(frame.impl()->qVideoFrameU());
    frame.fillRgb(0xFFFFFFFF, tarn::Rect{0, 0, 6, 4});
    frame.fillYuv(0x102030, tarn::Rect{0, 0, 6, 4});
    // As the single-plane cases show, Rect{0,0,0,0} reaches both edges, so these calls would cover
    // the whole plane if they wrote.
    frame.fillY(1, tarn::Rect{0, 0, 0, 0});
    frame.fillU(2, tarn::Rect{0, 0, 0, 0});
    EXPECT_EQ(planeSamples(frame.impl()->qVideoFrameY()), y);
    EXPECT_EQ(planeSamples(frame.impl()->qVideoFrameU()), u);
    frame.unmap();
}

// The overlay's samples are all 0, and the pattern frame's luma starts at 10. Any write by
// applyFrame would therefore show in the luma comparison.
TEST(FrameMetadata, ApplyFrameChangesNothing)
{
    VideoFrame frame = makePatternFrame(4, 4, F::Format_YUV420P);
    VideoFrame overlay = makeFlatFrame(4, 4, F::Format_YUV420P, 0, 0, 0);
    ASSERT_TRUE(frame.map());
    const std::vector<uint8_t> before = planeSamples(frame.impl()->qVideoFrameY());
    frame.impl()->applyFrame(0, 0, *overlay.impl(), 255, 1.0);
    EXPECT_EQ(planeSamples(frame.impl()->qVideoFrameY()), before);
    frame.unmap();
}

}  // namespace
}  // namespace tarn
