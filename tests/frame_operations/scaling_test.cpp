// scaleTo and ScaleContext: metadata, rectangle resolution, formats, context reuse, mapping afterwards.

#include <type_traits>

#include <gtest/gtest.h>

#include <tarn/scale_context.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

// The assertion stops compiling if ScaleContext gains a virtual function, so the type stays
// without a vtable.
static_assert(!std::is_polymorphic<tarn::ScaleContext>::value, "a plain holder");

// scaleTo returns false when the source or the target is null. After the call with the null
// source, the target's id is still 0, so nothing was copied into it.
TEST(Scaling, NullHandlesAreRefusedWithoutChanges)
{
    VideoFrame source = makePatternFrame(8, 8, F::Format_YUV420P);
    source.setId(5);
    VideoFrame null;
    VideoFrame target = makeFlatFrame(4, 4, F::Format_YUV420P, 0, 0, 0);
    EXPECT_FALSE(null.scaleTo(target, 0, 0, -1, -1));
    EXPECT_FALSE(source.scaleTo(null, 0, 0, -1, -1));
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(target.id(), 0u);
}

// scaleTo fails here because the source has no picture. Even so, the id, stream id, vertical
// scale, attached data and decoding duration reach the target, and the target is marked as having
// an image assigned. Of the fields set on the source, only the view name stays behind.
TEST(Scaling, MetadataIsCopiedEvenWhenTheSourceHasNoPicture)
{
    VideoFrameQt source;
    source.setId(11);
    source.setStreamId(3);
    source.setScale(1, 2);
    source.setAttachedData("x");
    source.setViewName("not copied");
    source.setDecodingDurationNanoSecs(99);
    VideoFrameQt target;
    EXPECT_FALSE(source.scaleTo(target, 0, 0, -1, -1));
    EXPECT_EQ(target.id(), 11u);
    EXPECT_EQ(target.streamId(), 3u);
    EXPECT_EQ(target.getScaleY(), 2);
    EXPECT_EQ(target.attachedData(), QByteArray("x"));
    EXPECT_EQ(target.decodingDurationNanoSecs(), 99);
    EXPECT_TRUE(target.isImageAssigned());
    EXPECT_TRUE(target.viewName().isEmpty());
}

// A negative x counts from the right edge, and a width or height of -1 runs to the edge. Sizes
// past the edge are clipped. In the first case, x = -10 in a 100-wide frame becomes column 90, and
// the width of 50 is clipped to the 10 remaining columns.
TEST(Scaling, RectangleResolution)
{
    // Columns 90..99 are bright, the rest dark: scaling the right 10 columns gives a bright frame.
    VideoFrame source = makeFrame(
        100, 20, F::Format_YUV420P, [](int x, int) { return static_cast<uint8_t>(x >= 90 ? 200 : 20); },
        [](int, int) { return uint8_t{128}; }, [](int, int) { return uint8_t{128}; });
    // Each case scales one rectangle of the 100x20 source into a 10x10 target and names the luma
    // that every sample must have, within 1.
    struct Case {
        const char* name;
        int x, y, w, h;
        int expectedLuma;
    };
    const Case cases[] = {
        {"x = -10 starts at column 90", -10, 0, 50, -1, 200},
        {"x = 90, width clipped", 90, 0, 1000, 1000, 200},
        {"left part", 0, 0, 80, -1, 20},
    };
    for (const Case& c : cases) {
        // A fresh target for each case keeps the output of an earlier case from passing a later
        // check.
        VideoFrame target = makeFlatFrame(10, 10, F::Format_YUV420P, 0, 0, 0);
        ASSERT_TRUE(source.scaleTo(target, c.x, c.y, c.w, c.h)) << c.name;
        ASSERT_TRUE(target.map());
        // Every luma sample of the target is compared. The tolerance of 1 allows for the scaler's
        // rounding at the edge between dark and bright.
        for (uint8_t sample : planeSamples(target.impl()->qVideoFrameY()))
            ASSERT_NEAR(sample, c.expectedLuma, 1) << c.name;
        target.unmap();
    }
    VideoFrame target = makeFlatFrame(10, 10, F::Format_YUV420P, 0, 0, 0);
    // Offsets one step beyond the frame are refused. -101 reaches before column 0 of the 100-wide
    // source, -21 before row 0 of the 20-high source, and x = 100 starts past the last column.
    EXPECT_FALSE(source.scaleTo(target, -101, 0, -1, -1));
    EXPECT_FALSE(source.scaleTo(target, 0, -21, -1, -1));
    EXPECT_FALSE(source.scaleTo(target, 100, 0, -1, -1));
}

// At the same size and format, the copy is exact plane for plane. scaleTo leaves both frames
// unmapped even when they were mapped before the call, so readers must map again.
TEST(Scaling, WholeSourceAtTheSameSizeIsExactAndBothFramesEndUnmapped)
{
    // The odd sizes 13x9 give 4:2:0 chroma planes of 7x5, so the rounded-up last chroma column and
    // row are compared as well.
    VideoFrame source = makePatternFrame(13, 9, F::Format_YUV420P);
    VideoFrame target = makeFlatFrame(13, 9, F::Format_YUV420P, 0, 0, 0);
    // Both frames are mapped before the call to show that scaleTo still succeeds and unmaps them
    // afterwards.
    ASSERT_TRUE(source.map());
    ASSERT_TRUE(target.map(VideoFrame::ReadWrite));
    ASSERT_TRUE(source.scaleTo(target, 0, 0, -1, -1));
    EXPECT_FALSE(source.isMapped());
    EXPECT_FALSE(target.isMapped());
    ASSERT_TRUE(source.map());
    ASSERT_TRUE(target.map());
    EXPECT_EQ(planeSamples(target.impl()->qVideoFrameY()), planeSamples(source.impl()->qVideoFrameY()));
    EXPECT_EQ(planeSamples(target.impl()->qVideoFrameU()), planeSamples(source.impl()->qVideoFrameU()));
    EXPECT_EQ(planeSamples(target.impl()->qVideoFrameV()), planeSamples(source.impl()->qVideoFrameV()));
    source.unmap();
    target.unmap();
}

// A target whose format is Format_Invalid is written in the source's 4:2:2 layout. Its planes are
// borrowed from an 8x6 4:2:2 frame, so their sizes already fit that layout.
TEST(Scaling, TargetWithoutFormatTakesTheSourceFormat)
{
    VideoFrame source = makePatternFrame(8, 6, F::Format_YUV422P);
    VideoFrame shaped = makeFlatFrame(8, 6, F::Format_YUV422P, 0, 0, 0);
    VideoFrameQt* planes = shaped.impl();
    VideoFrame target(planes->qVideoFrameY(), planes->qVideoFrameU(), planes->qVideoFrameV(), F::Format_Invalid);
    ASSERT_EQ(target.pixelFormat(), F::Format_Invalid);
    ASSERT_TRUE(source.scaleTo(target, 0, 0, -1, -1));
    ASSERT_TRUE(source.map());
    ASSERT_TRUE(target.map());
    // The U planes match sample for sample, so the chroma was written at 4:2:2 size and not
    // reshaped for another layout.
    EXPECT_EQ(planeSamples(target.impl()->qVideoFrameU()), planeSamples(source.impl()->qVideoFrameU()));
    source.unmap();
    target.unmap();
}

// A ScaleContext passed to scaleTo keeps its SwsContext while the geometry stays the same. Copies
// and assigned objects share that one context, so a replacement made through any of them is seen
// by all.
TEST(Scaling, ContextIsKeptForTheSameGeometryAndSharedByCopies)
{
    VideoFrame source = makePatternFrame(16, 16, F::Format_YUV420P);
    VideoFrame target = makeFlatFrame(8, 8, F::Format_YUV420P, 0, 0, 0);
    ScaleContext context;
    // A fresh ScaleContext holds no SwsContext until the first scaleTo builds one.
    EXPECT_EQ(context.context(), nullptr);
    ASSERT_TRUE(source.scaleTo(target, context, 0, 0, -1, -1));
    SwsContext* first = context.context();
    ASSERT_NE(first, nullptr);
    // The same 16x16 to 8x8 request reuses the stored pointer instead of building a new context.
    ASSERT_TRUE(source.scaleTo(target, context, 0, 0, -1, -1));
    EXPECT_EQ(context.context(), first);

    {
        ScaleContext copy(context);
        ScaleContext assigned;
        assigned = context;
        EXPECT_EQ(copy.context(), first);
        EXPECT_EQ(assigned.context(), first);
        // A copy replacing the context (other geometry) is seen by every holder; the old one is freed
        // once, by libswscale, and nobody keeps a dangling pointer.
        ASSERT_TRUE(source.scaleTo(target, copy, 0, 0, 8, 8));
        // The 8x8 source rectangle differs from the full 16x16 one, so the copy replaces the
        // context, and the original and the assigned object see the new pointer.
        EXPECT_EQ(context.context(), copy.context());
        EXPECT_EQ(assigned.context(), copy.context());
    }
    // The copies are gone; the original still holds a usable context (ASan/LSan check the freeing).
    ASSERT_TRUE(source.scaleTo(target, context, 0, 0, 8, 8));
}

// acquire returns nullptr when a format is AV_PIX_FMT_NONE or AV_PIX_FMT_NB (the count past the
// last format), or when a width is 0.
TEST(Scaling, ScaleContextRefusesFormatsLibswscaleCannotHandle)
{
    ScaleContext context;
    EXPECT_EQ(context.acquire(8, 8, AV_PIX_FMT_NONE, 8, 8, AV_PIX_FMT_YUV420P, SWS_BILINEAR), nullptr);
    EXPECT_EQ(context.acquire(8, 8, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_NB, SWS_BILINEAR), nullptr);
    EXPECT_EQ(context.acquire(0, 8, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_YUV420P, SWS_BILINEAR), nullptr);
    // Converting between two different supported formats at the same size still yields a context.
    EXPECT_NE(context.acquire(8, 8, AV_PIX_FMT_YUV420P, 8, 8, AV_PIX_FMT_YUV444P, SWS_BILINEAR), nullptr);
}

// convertToFormat returns a new frame in another planar layout that keeps the source's id. It
// returns a null frame for RGB32 and for a null source.
TEST(Scaling, ConvertToFormatGivesTheOtherPlanarLayout)
{
    VideoFrame source = makeFlatFrame(10, 6, F::Format_YUV420P, 50, 60, 70);
    source.setId(4);
    VideoFrame converted = source.convertToFormat(F::Format_YUV444P);
    ASSERT_FALSE(converted.isNull());
    EXPECT_EQ(converted.pixelFormat(), F::Format_YUV444P);
    EXPECT_EQ(converted.id(), 4u);
    ASSERT_TRUE(converted.map());
    // For 4:4:4, the chroma planes take the full 10x6 size, where the 4:2:0 source's chroma planes
    // are 5x3.
    EXPECT_EQ(QSize(converted.widthU(), converted.heightU()), QSize(10, 6));
    for (uint8_t u : planeSamples(converted.impl()->qVideoFrameU()))
        EXPECT_EQ(u, 60);
    converted.unmap();
    EXPECT_TRUE(source.convertToFormat(F::Format_RGB32).isNull());
    EXPECT_TRUE(VideoFrame().convertToFormat(F::Format_YUV420P).isNull());
}

TEST(Scaling, EmptyRectangleHasNoScalerContext)
{
    // Columns or rows of 0 (x at the right edge, w = 0, y at the bottom, h = 0): libswscale gives no
    // context, and the call says so.
    const struct {
        int x, y, w, h;
    } cases[] = {{8, 0, -1, -1}, {0, 0, 0, -1}, {0, 8, -1, -1}, {0, 0, -1, 0}};
    for (const auto& c : cases) {
        VideoFrame source = makePatternFrame(8, 8, F::Format_YUV420P);
        VideoFrame target = makeFlatFrame(4, 4, F::Format_YUV420P, 1, 2, 3);
        // DebugMessages collects debug output while it is in scope. The null-context report must
        // be the only message.
        const DebugMessages debug;
        EXPECT_FALSE(source.scaleTo(target, c.x, c.y, c.w, c.h)) << c.x << "," << c.y << "," << c.w << "," << c.h;
        EXPECT_EQ(debug.messages(), std::vector<std::string>{"swscale context is null"});
        // Even on this failure path, neither frame is left mapped.
        EXPECT_FALSE(source.isMapped());
        EXPECT_FALSE(target.isMapped());
    }
}

}  // namespace
}  // namespace tarn
