// clone and copy: geometry, pixels, fills, metadata and mapping state afterwards.

#include <gtest/gtest.h>

#include <cstring>

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

void setMetadata(VideoFrame& frame)
{
    // These fields are set so the clone tests can check which of them carry over; the attached
    // image has type 'h' and id 9.
    frame.setId(77);
    frame.setStreamId(5);
    frame.setScale(2, 3);
    frame.setAttachedData("side data");
    frame.setViewName(QByteArray("view"));
    frame.setDecodingDurationNanoSecs(1234);
    tarn::Image image;
    image.setType('h');
    image.setId(9);
    frame.setImage(image);
}

TEST(FrameClone, PropertiesGiveLineWidthsPixelsMetadataAndUnmapTheSource)
{
    // The 5x3 4:2:0 source has 3x2 chroma planes: (5+1)/2 by (3+1)/2.
    VideoFrame source = makePatternFrame(5, 3, F::Format_YUV420P);
    setMetadata(source);
    ASSERT_TRUE(source.map(VideoFrame::ReadOnly));  // mapped by the caller: the clone unmaps it anyway
    // The samples are captured while the source is mapped, because clone unmaps it.
    const std::vector<uint8_t> y = planeSamples(source.impl()->qVideoFrameY());
    const std::vector<uint8_t> u = planeSamples(source.impl()->qVideoFrameU());
    const std::vector<uint8_t> v = planeSamples(source.impl()->qVideoFrameV());

    // With BufferProperties(16), each plane's line width comes out as 16 and the luma start is
    // 16-byte aligned, as checked below.
    VideoFrame clone = source.clone(BufferProperties(16));
    EXPECT_FALSE(source.isMapped());
    EXPECT_FALSE(source.impl()->qVideoFrameY().isMapped());
    ASSERT_TRUE(clone.map(VideoFrame::ReadOnly));
    EXPECT_EQ(clone.pixelFormat(), F::Format_YUV420P);
    EXPECT_EQ(clone.bytesPerLineY(), 16);
    EXPECT_EQ(clone.bytesPerLineU(), 16);
    EXPECT_EQ(clone.bytesPerLineV(), 16);
    EXPECT_EQ(QSize(clone.widthU(), clone.heightU()), QSize(3, 2));
    EXPECT_EQ(QSize(clone.widthV(), clone.heightV()), QSize(3, 2));
    // skipAlpha is left at its default here, so there is no alpha plane. The next test sets it
    // false to get one.
    EXPECT_FALSE(clone.impl()->qVideoFrameA().isValid());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clone.bitsY()) % 16, 0u);
    EXPECT_EQ(planeSamples(clone.impl()->qVideoFrameY()), y);
    EXPECT_EQ(planeSamples(clone.impl()->qVideoFrameU()), u);
    EXPECT_EQ(planeSamples(clone.impl()->qVideoFrameV()), v);
    EXPECT_TRUE(clone.impl()->isImageAssigned());
    EXPECT_EQ(clone.id(), 77u);
    EXPECT_EQ(clone.streamId(), 5u);
    EXPECT_EQ(clone.getScaleX(), 2);
    EXPECT_EQ(clone.getScaleY(), 3);
    EXPECT_EQ(clone.attachedData(), QByteArray("side data"));
    EXPECT_EQ(clone.viewName(), QByteArray("view"));
    EXPECT_EQ(clone.decodingDurationNanoSecs(), 1234);
    EXPECT_EQ(clone.image().id(), 9u);

    // The clone owns its memory: changing it leaves the source alone.
    clone.bitsY()[0] = 0;
    clone.unmap();
    ASSERT_TRUE(source.map());
    // Byte 0 of the source must still equal the value captured before the clone's write.
    EXPECT_EQ(source.bitsY()[0], y[0]);
    source.unmap();
}

// The colour range describes the samples: every frame made of them says the same range, and a frame given
// another's picture parameters takes its range too.
TEST(FrameColorRange, ClonesCopiesConversionsAndSetSomeParametersFromCarryIt)
{
    for (const ColorRange range : {ColorRange::Full, ColorRange::Studio}) {
        SCOPED_TRACE(static_cast<int>(range));
        VideoFrame source = makePatternFrame(6, 4, F::Format_YUV420P);
        source.setColorRange(range);
        // The order matters: results[3] must stay the convertToFormat entry, which is read again
        // below.
        const struct {
            const char* name;
            VideoFrame frame;
        } results[] = {
            {"clone(properties)", source.clone(BufferProperties(16))},
            {"clone(align, withAlpha)", source.clone(32, true)},
            {"copy", source.copy(1, 1, 4, 2, BufferProperties(16), true)},
            {"convertToFormat", source.convertToFormat(F::Format_YUV444P)},
        };
        for (const auto& result : results) {
            ASSERT_TRUE(result.frame.isValid()) << result.name;
            EXPECT_EQ(result.frame.colorRange(), range) << result.name;
        }
        // A conversion to another layout keeps the levels: the luma samples are the source's.
        ASSERT_TRUE(source.map());
        const std::vector<uint8_t> luma = planeSamples(source.impl()->qVideoFrameY());
        source.unmap();
        const VideoFrame& converted = results[3].frame;
        ASSERT_TRUE(converted.map());
        // Converting 4:2:0 to 4:4:4 must keep every luma sample, so the range still describes the
        // same levels.
        EXPECT_EQ(planeSamples(converted.impl()->qVideoFrameY()), luma);
        converted.unmap();

        VideoFrameQt other;
        // setSomeParametersFrom takes the colour range from the source's impl, as shown by an
        // otherwise fresh VideoFrameQt.
        other.setSomeParametersFrom(*source.impl());
        EXPECT_EQ(other.colorRange(), range);
    }
}

TEST(FrameClone, AlphaPlaneFollowsSkipAlphaAndTheMappingOfTheSourceAlpha)
{
    // Alpha is x * 40 + y, so each sample records its position. The largest, 5 * 40 + 3 = 203,
    // still fits in a byte.
    VideoFrame source = makeFrame(
        6, 4, F::Format_YUV420P, [](int, int) { return uint8_t{1}; }, [](int, int) { return uint8_t{2}; },
        [](int, int) { return uint8_t{3}; }, [](int x, int y) { return static_cast<uint8_t>(x * 40 + y); });
    setMetadata(source);

    BufferProperties keepAlpha(32);
    keepAlpha.skipAlpha = false;
    VideoFrame withAlpha = source.clone(keepAlpha);
    ASSERT_TRUE(withAlpha.map());
    ASSERT_NE(withAlpha.bitsA(), nullptr);
    // Row 2, column 3 holds 3 * 40 + 2 = 122.
    EXPECT_EQ(withAlpha.bitsA()[withAlpha.bytesPerLineA() * 2 + 3], 3 * 40 + 2);
    withAlpha.unmap();

    // clone(align, true): the alpha plane only when it is mapped already; viewName is not copied.
    VideoFrame unmappedAlpha = source.clone(32, true);
    // The source is not mapped yet, so clone(32, true) gets no alpha plane, while the metadata
    // apart from viewName still arrives.
    EXPECT_FALSE(unmappedAlpha.impl()->qVideoFrameA().isValid());
    EXPECT_TRUE(unmappedAlpha.viewName().isEmpty());
    EXPECT_EQ(unmappedAlpha.id(), 77u);

    ASSERT_TRUE(source.map());  // maps the alpha plane too
    VideoFrame mappedAlpha = source.clone(32, true);
    ASSERT_TRUE(mappedAlpha.impl()->qVideoFrameA().isValid());
    ASSERT_TRUE(mappedAlpha.map());
    EXPECT_EQ(mappedAlpha.bytesPerLineY(), 32);
    // Row 1, column 5 holds 5 * 40 + 1 = 201 in the clone made after mapping.
    EXPECT_EQ(mappedAlpha.bitsA()[mappedAlpha.bytesPerLineA() + 5], 5 * 40 + 1);
    mappedAlpha.unmap();

    // Cloning a null frame gives a null frame rather than an empty allocation.
    EXPECT_TRUE(VideoFrame().clone(8, true).isNull());
}

TEST(FrameClone, SinglePlaneFrameKeepsEveryByteAndItsFormat)
{
    QImage image(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, qRgb(x * 30, y * 70, 200));
    // A frame built from an RGB32 QImage has a single packed plane, not separate Y, U and V
    // planes.
    VideoFrame source(image);
    VideoFrame clone = source.clone(BufferProperties(16));
    EXPECT_FALSE(clone.areSeparatePlanes());
    EXPECT_EQ(clone.pixelFormat(), source.pixelFormat());
    ASSERT_TRUE(clone.map());
    ASSERT_TRUE(source.map());
    ASSERT_EQ(clone.bytesPerLine(), source.bytesPerLine());
    // bytesPerLine * 3 bytes are compared, so any padding at the end of each line must match too.
    EXPECT_EQ(0, std::memcmp(clone.bits(), source.bits(), static_cast<size_t>(source.bytesPerLine()) * 3));
    clone.unmap();
    source.unmap();
}

TEST(FrameCopy, CropWithFillOutsideTheSource)
{
    VideoFrame source = makePatternFrame(6, 6, F::Format_YUV420P);
    setMetadata(source);
    // Only the 4x4 part from (2, 2) lies inside the 6x6 source. With fill, the rest is luma 0,
    // chroma 128 and alpha 0.
    VideoFrame copy = source.copy(2, 2, 8, 8, defaultBufferProperties, true);
    EXPECT_EQ(copy.id(), 0u);  // no metadata
    // Like id, the attached data is not carried into a copy.
    EXPECT_TRUE(copy.attachedData().isEmpty());
    EXPECT_EQ(copy.pixelFormat(), F::Format_YUV420P);
    ASSERT_TRUE(copy.map());
    ASSERT_TRUE(source.map());
    EXPECT_EQ(QSize(copy.width(), copy.height()), QSize(8, 8));
    // The 8x8 copy has 4x4 chroma, of which the 2x2 part at source chroma (1, 1) is covered.
    EXPECT_EQ(QSize(copy.widthU(), copy.heightU()), QSize(4, 4));
    const QVideoFrame y = copy.impl()->qVideoFrameY(), u = copy.impl()->qVideoFrameU(), v = copy.impl()->qVideoFrameV();
    const QVideoFrame sy = source.impl()->qVideoFrameY(), su = source.impl()->qVideoFrameU(),
                      sv = source.impl()->qVideoFrameV();
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const int expected = (row < 4 && col < 4) ? sampleAt(sy, col + 2, row + 2) : 0;
            EXPECT_EQ(sampleAt(y, col, row), expected) << col << "," << row;
        }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            const bool inside = row < 2 && col < 2;  // source chroma is 3 x 3, copied from (1, 1)
            EXPECT_EQ(sampleAt(u, col, row), inside ? sampleAt(su, col + 1, row + 1) : 128) << col << "," << row;
            EXPECT_EQ(sampleAt(v, col, row), inside ? sampleAt(sv, col + 1, row + 1) : 128) << col << "," << row;
        }
    // The alpha plane is copied with the luma rectangle and filled with 0 outside.
    const QVideoFrame a = copy.impl()->qVideoFrameA();
    ASSERT_TRUE(a.isValid());
    // (0, 0) lies inside the source rectangle, where the alpha is 255; (7, 7) lies in the filled
    // part.
    EXPECT_EQ(sampleAt(a, 0, 0), 255);
    EXPECT_EQ(sampleAt(a, 7, 7), 0);
    copy.unmap();
    source.unmap();
    EXPECT_FALSE(source.isMapped());
}

TEST(FrameCopy, WithoutFillTheCoveredPartIsTheSame)
{
    VideoFrame source = makePatternFrame(6, 6, F::Format_YUV420P);
    // Without fill only the covered 4x4 corner is defined, so just that part is compared.
    VideoFrame copy = source.copy(2, 2, 8, 8, defaultBufferProperties, false);
    ASSERT_TRUE(copy.map());
    ASSERT_TRUE(source.map());
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(sampleAt(copy.impl()->qVideoFrameY(), col, row),
                      sampleAt(source.impl()->qVideoFrameY(), col + 2, row + 2));
    copy.unmap();
    source.unmap();
}

TEST(FrameCopy, ChromaPlanesCoverOddSizesAndFullSizeChroma)
{
    struct Case {
        TarnPixelFormat format;
        int x, y, w, h;
        QSize chroma;
    };
    // Chroma sizes round up: 4:2:0 5x5 gives 3x3, 4:2:2 5x5 gives 3x5, and 4:4:4 matches luma, so
    // 5x3 gives 5x3.
    const Case cases[] = {
        {F::Format_YUV420P, 1, 1, 5, 5, QSize(3, 3)},
        {F::Format_YUV420P, 0, 0, 8, 8, QSize(4, 4)},
        {F::Format_YUV422P, 1, 1, 5, 5, QSize(3, 5)},
        {F::Format_YUV444P, 1, 2, 5, 3, QSize(5, 3)},
    };
    for (const Case& c : cases) {
        VideoFrame source = makePatternFrame(9, 9, c.format);
        VideoFrame copy = source.copy(c.x, c.y, c.w, c.h, defaultBufferProperties, true);
        EXPECT_EQ(QSize(copy.widthU(), copy.heightU()), c.chroma) << c.format;
        EXPECT_EQ(QSize(copy.widthV(), copy.heightV()), c.chroma) << c.format;
        if (c.format == F::Format_YUV444P) {
            ASSERT_TRUE(copy.map());
            ASSERT_TRUE(source.map());
            // For 4:4:4 the chroma origin equals the luma origin (1, 2), so copy (4, 2) is source
            // (5, 4).
            EXPECT_EQ(sampleAt(copy.impl()->qVideoFrameU(), 4, 2), sampleAt(source.impl()->qVideoFrameU(), 5, 4));
            copy.unmap();
            source.unmap();
        }
    }
}

TEST(FrameCopy, OriginOutsideOrEmptyRectangle)
{
    VideoFrame source = makePatternFrame(6, 6, F::Format_YUV420P);
    // The origin lies entirely outside the source, so the 4x2 copy is all fill: 8 luma zeros and
    // 2x1 chroma samples of 128.
    VideoFrame outside = source.copy(100, -3, 4, 2, defaultBufferProperties, true);
    ASSERT_TRUE(outside.map());
    EXPECT_EQ(planeSamples(outside.impl()->qVideoFrameY()), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(planeSamples(outside.impl()->qVideoFrameU()), std::vector<uint8_t>(2, 128));
    outside.unmap();

    // Zero width with negative height gives a frame that cannot be mapped.
    VideoFrame empty = source.copy(0, 0, 0, -5, defaultBufferProperties, true);
    EXPECT_FALSE(empty.map());
    // Copying from a null frame yields a null frame.
    EXPECT_TRUE(VideoFrame().copy(0, 0, 4, 4, defaultBufferProperties, true).isNull());
}

}  // namespace
}  // namespace tarn
