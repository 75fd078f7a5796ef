/*
 * Checks VideoFrameQt, a frame of Y, U, V and optional alpha QVideoFrame planes with metadata. The
 * tests cover how each constructor sets up planes, format, line lengths and alignment, and show
 * that a wrapped decoded frame shares its pixel memory instead of copying it. map maps the planes
 * together and leaves none mapped when luma fails, while isMapped and mapIfNotMapped look past the
 * alpha plane. Copy construction and assignment differ in which fields they carry, as traced in
 * the copy test.
 */
#include <tarn/video_frame_qt.h>

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using F = PixelFormats;

// The alignment must be non-zero, because it is used as the divisor.
bool isAligned(const void* p, unsigned alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// A decoded 4:2:0 picture whose samples encode their plane and position, so reads can be checked.
tarncodecs::DecodedFrame patternFrame(uint32_t width, uint32_t height)
{
    tarncodecs::DecodedFrame decoded(width, height, tarncodecs::PixelYUV420P);
    for (int p = 0; p < 3; ++p) {
        auto& plane = decoded.plane(p);
        // Each sample is plane * 64 plus its byte index, kept to 8 bits. In a 5-wide luma plane,
        // row 2 column 1 holds 11; in a 3-wide U plane, row 1 column 2 holds 64 + 5.
        for (uint32_t i = 0; i < plane.data->size(); ++i)
            plane.data->data()[i] = static_cast<uint8_t>(p * 64 + i);
    }
    return decoded;
}

// A default frame has no planes, a scale of 1, id 0 and no alpha. It refuses to map, and its plane
// accessors return nullptr.
TEST(VideoFrameQt, DefaultFrameIsNull)
{
    VideoFrameQt frame;
    EXPECT_TRUE(frame.isNull());
    EXPECT_FALSE(frame.isValid());
    EXPECT_FALSE(frame.areSeparatePlanes());
    EXPECT_EQ(frame.pixelFormat(), F::Format_Invalid);
    EXPECT_EQ(frame.getScaleX(), 1);
    EXPECT_EQ(frame.getScaleY(), 1);
    EXPECT_EQ(frame.id(), 0u);
    EXPECT_FALSE(frame.useAlpha());
    EXPECT_FALSE(frame.map(QAbstractVideoBuffer::ReadOnly));
    EXPECT_EQ(frame.bitsY(), nullptr);
    EXPECT_EQ(frame.lineY(3), nullptr);
}

// An image given to the constructor counts as valid but not assigned, and the frame stays null.
// Only setImage makes it non-null.
TEST(VideoFrameQt, ImageOnlyFrameIsNullUntilSetImage)
{
    tarn::Image image;
    image.setType('h');
    VideoFrameQt frame(image);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(frame.isValidImage());
    EXPECT_FALSE(frame.isImageAssigned());
    frame.setImage(image);
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(frame.imageRef().type(), 'h');
}

// A 5x3 decoded picture gives 3x2 chroma planes and no alpha plane. The mapped luma pointer is the
// decoded memory itself, and each line length equals its plane's width.
TEST(VideoFrameQt, DecodedFrameBecomesBorrowedYuv420Planes)
{
    tarncodecs::DecodedFrame decoded = patternFrame(5, 3);
    const uint8_t* lumaMemory = decoded.plane(0).data->data();
    VideoFrameQt frame(std::move(decoded));
    EXPECT_TRUE(frame.areSeparatePlanes());
    EXPECT_EQ(frame.pixelFormat(), F::Format_YUV420P);
    EXPECT_FALSE(frame.useAlpha());
    EXPECT_FALSE(frame.qVideoFrameA().isValid());
    EXPECT_EQ(QSize(frame.widthY(), frame.heightY()), QSize(5, 3));
    EXPECT_EQ(QSize(frame.widthU(), frame.heightU()), QSize(3, 2));
    EXPECT_EQ(QSize(frame.widthV(), frame.heightV()), QSize(3, 2));

    ASSERT_TRUE(frame.map(QAbstractVideoBuffer::ReadOnly));
    EXPECT_EQ(frame.bitsY(), lumaMemory);  // no pixel copy
    EXPECT_EQ(frame.bytesPerLineY(), 5);
    EXPECT_EQ(frame.bytesPerLineU(), 3);
    EXPECT_EQ(frame.lineY(2)[1], 11);
    // U row 1 column 2 is index 1 * 3 + 2 = 5, and V row 1 column 0 is index 3, offset by each
    // plane's 64 or 128.
    EXPECT_EQ(frame.lineU(1)[2], 64 + 5);
    EXPECT_EQ(frame.lineV(1)[0], 128 + 3);
    frame.unmap();
    EXPECT_FALSE(frame.isMapped());
}

// With only plane 0 present, the frame becomes a single Y8 plane even though the decoded format is
// 4:2:0.
TEST(VideoFrameQt, DecodedFrameWithOnlyLumaIsSinglePlaneY8)
{
    tarncodecs::DecodedFrame::Planes planes;
    planes[0] = std::make_unique<tarncodecs::Plane>(tarncodecs::Buffer::allocate(12), 4);
    VideoFrameQt frame(tarncodecs::DecodedFrame(4, 3, tarncodecs::PixelYUV420P, std::move(planes)));
    EXPECT_FALSE(frame.areSeparatePlanes());
    EXPECT_EQ(frame.pixelFormat(), F::Format_Y8);
    EXPECT_TRUE(frame.map(QAbstractVideoBuffer::ReadOnly));
}

// A 4x3 luma plane needs 12 bytes. A 10-byte buffer makes the frame invalid and unmappable.
TEST(VideoFrameQt, DecodedPlaneTooSmallForItsGeometryIsRejected)
{
    tarncodecs::DecodedFrame::Planes planes;
    planes[0] = std::make_unique<tarncodecs::Plane>(tarncodecs::Buffer::allocate(10), 4);  // 4 x 3 needs 12
    VideoFrameQt frame(tarncodecs::DecodedFrame(4, 3, tarncodecs::PixelYUV420P, std::move(planes)));
    EXPECT_FALSE(frame.isValid());
    EXPECT_FALSE(frame.map(QAbstractVideoBuffer::ReadOnly));
}

// Both the copy and the assigned frame keep the decoded buffers alive after the source is deleted.
TEST(VideoFrameQt, CopyOfDecodedFrameOutlivesItsSource)
{
    VideoFrameQt* source = new VideoFrameQt(patternFrame(6, 4));
    VideoFrameQt copy(*source);
    VideoFrameQt assigned;
    assigned = *source;
    delete source;  // the decoded memory must survive in the copies' planes

    for (VideoFrameQt* frame : {&copy, &assigned}) {
        ASSERT_TRUE(frame->map(QAbstractVideoBuffer::ReadOnly));
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col)
                EXPECT_EQ(frame->lineY(row)[col], row * 6 + col);
        EXPECT_EQ(frame->lineU(1)[2], 64 + 5);
        EXPECT_EQ(frame->lineV(0)[1], 128 + 1);
        frame->unmap();
    }
}

// For a 7x5 frame, line lengths default to the plane widths: 7 for luma and alpha, and 4 for 4:2:0
// and 4:2:2 chroma. Set bytesPerLineY and bytesPerLineU override them, and V takes U's line.
// Alignment affects the plane pointers, not the line lengths.
TEST(VideoFrameQt, AllocatingConstructorGeometry)
{
    BufferProperties wide(32);
    wide.bytesPerLineY = 16;
    wide.bytesPerLineU = 10;
    const struct {
        TarnPixelFormat format;
        BufferProperties properties;
        int lumaLine;
        int chromaLine;
        QSize chromaSize;
    } cases[] = {
        {F::Format_YUV420P, BufferProperties(32), 7, 4, QSize(4, 3)},
        {F::Format_YUV422P, BufferProperties(32), 7, 4, QSize(4, 5)},
        {F::Format_YUV444P, BufferProperties(32), 7, 7, QSize(7, 5)},
        {F::Format_YUV420P, wide, 16, 10, QSize(4, 3)},
    };
    for (const auto& c : cases) {
        VideoFrameQt frame(7, 5, c.format, c.properties);
        EXPECT_TRUE(frame.useAlpha());
        EXPECT_TRUE(frame.areSeparatePlanes());
        EXPECT_EQ(frame.pixelFormat(), c.format);
        ASSERT_TRUE(frame.map(QAbstractVideoBuffer::WriteOnly)) << c.format;
        EXPECT_EQ(frame.bytesPerLineY(), c.lumaLine);
        EXPECT_EQ(frame.bytesPerLineA(), c.lumaLine);
        EXPECT_EQ(frame.bytesPerLineU(), c.chromaLine);
        EXPECT_EQ(frame.bytesPerLineV(), c.chromaLine);
        EXPECT_EQ(QSize(frame.widthU(), frame.heightU()), c.chromaSize);
        EXPECT_EQ(QSize(frame.widthA(), frame.heightA()), QSize(7, 5));
        // The mapped chroma size is the line length times the chroma height, for example 10 * 3 =
        // 30 bytes in the wide case.
        EXPECT_EQ(frame.mappedBytesU(), c.chromaLine * c.chromaSize.height());
        for (const uchar* p : {frame.bitsY(), frame.bitsU(), frame.bitsV(), frame.bitsA()})
            EXPECT_TRUE(isAligned(p, 32));
        // Every row of every plane is writable (ASan would see an overrun).
        std::memset(frame.bitsY(), 1, size_t(frame.mappedBytesY()));
        std::memset(frame.bitsU(), 2, size_t(frame.mappedBytesU()));
        std::memset(frame.bitsA(), 3, size_t(frame.mappedBytesA()));
        frame.unmap();
    }
}

TEST(VideoFrameQt, ByteCountConstructorSplitsPlanes)
{
    // With the last argument true, the frame reports useAlpha and an alpha plane of 4x4, the
    // chroma size rather than the 8x8 luma size.
    VideoFrameQt planar(64, QSize(8, 8), 8, F::Format_YUV420P, true);
    EXPECT_TRUE(planar.useAlpha());
    EXPECT_EQ(planar.pixelFormat(), F::Format_YUV420P);
    EXPECT_EQ(QSize(planar.widthU(), planar.heightU()), QSize(4, 4));
    EXPECT_EQ(QSize(planar.widthA(), planar.heightA()), QSize(4, 4));
    ASSERT_TRUE(planar.map(QAbstractVideoBuffer::ReadWrite));
    EXPECT_EQ(planar.mappedBytesV(), 16);
    EXPECT_EQ(planar.bytesPerLineV(), 4);
    planar.unmap();

    // RGB32 is held as one packed plane, so there is no separate U plane.
    VideoFrameQt packed(4 * 4 * 4, QSize(4, 4), 16, F::Format_RGB32, false);
    EXPECT_FALSE(packed.areSeparatePlanes());
    EXPECT_EQ(packed.pixelFormat(), F::Format_RGB32);
    EXPECT_FALSE(packed.qVideoFrameU().isValid());

    // With a QVideoFrame format and an alignment of 64, the single plane maps at a 64-byte
    // boundary.
    VideoFrameQt aligned(100, QSize(10, 10), 10, QVideoFrame::Format_Y8, 64);
    ASSERT_TRUE(aligned.map(QAbstractVideoBuffer::ReadOnly));
    EXPECT_TRUE(isAligned(aligned.bitsY(), 64));
    EXPECT_EQ(aligned.pixelFormat(), F::Format_Y8);
}

// The range the decoder reported; Studio for every frame made otherwise until a host sets it.
TEST(VideoFrameQt, ColourRangeComesFromTheDecodedFrameOrTheHost)
{
    // Each colour range set on the decoded frame is carried into the wrapping frame.
    for (const ColorRange range : {ColorRange::Full, ColorRange::Studio}) {
        tarncodecs::DecodedFrame decoded = patternFrame(4, 4);
        decoded.setColorRange(range);
        EXPECT_EQ(VideoFrameQt(std::move(decoded)).colorRange(), range);
    }
    EXPECT_EQ(VideoFrameQt().colorRange(), ColorRange::Studio);
    VideoFrameQt hostMade(8, 8, F::Format_YUV420P, BufferProperties());
    EXPECT_EQ(hostMade.colorRange(), ColorRange::Studio);
    hostMade.setColorRange(ColorRange::Full);
    EXPECT_EQ(hostMade.colorRange(), ColorRange::Full);
}

// The copy constructor carries the id, stream id, scale, attached data, view name, decoding
// duration, maximal width, format and colour range. It sets useAlpha to true, leaves the image
// unassigned, and resets the load time and the decoration rectangles. Assignment also copies the
// identity and planes, but keeps the target's useAlpha and maximal width.
TEST(VideoFrameQt, CopyAndAssignmentCarryTheDescribedFields)
{
    tarn::Image image;
    image.setType('f');
    tarncodecs::DecodedFrame decoded = patternFrame(4, 4);
    decoded.setColorRange(ColorRange::Full);
    VideoFrameQt source(std::move(decoded));
    source.setId(9);
    source.setStreamId(3);
    source.setScale(2, 3);
    source.setAttachedData("side");
    source.setViewName("view");
    source.setImage(image);
    source.setDecodingDurationNanoSecs(77);
    source.setMaximalWidth(640);
    source.setImageClientSystemLoadTimeMSecsSinceEpoch(5);
    source.decorationsRectsRef().push_back(QRect(1, 2, 3, 4));
    ASSERT_FALSE(source.useAlpha());

    VideoFrameQt copy(source);
    EXPECT_TRUE(copy.useAlpha());  // set by the copy whatever the source holds
    EXPECT_EQ(copy.id(), 9u);
    EXPECT_EQ(copy.streamId(), 3u);
    EXPECT_EQ(copy.getScaleY(), 3);
    EXPECT_EQ(copy.attachedData(), QByteArray("side"));
    EXPECT_EQ(copy.viewName(), QByteArray("view"));
    EXPECT_EQ(copy.decodingDurationNanoSecs(), 77);
    EXPECT_EQ(copy.maximalWidth(), 640);
    EXPECT_FALSE(copy.isImageAssigned());
    EXPECT_TRUE(copy.isValidImage());
    EXPECT_EQ(copy.imageClientSystemLoadTimeMSecsSinceEpoch(), 0);
    EXPECT_TRUE(copy.decorationsRectsRef().empty());
    EXPECT_EQ(copy.pixelFormat(), F::Format_YUV420P);
    EXPECT_EQ(copy.colorRange(), ColorRange::Full);
    // Move construction keeps the colour range as well.
    EXPECT_EQ(VideoFrameQt(std::move(copy)).colorRange(), ColorRange::Full);

    VideoFrameQt target;
    target.setMaximalWidth(11);
    target = source;
    EXPECT_FALSE(target.useAlpha());  // assignment keeps the target's flag
    EXPECT_EQ(target.maximalWidth(), 11);
    EXPECT_EQ(target.id(), 9u);
    EXPECT_EQ(target.viewName(), QByteArray("view"));
    EXPECT_TRUE(target.areSeparatePlanes());
    EXPECT_EQ(target.colorRange(), ColorRange::Full);

    // This overload writes the attached data into the given array and returns that same array.
    QByteArray out("old");
    EXPECT_EQ(&source.attachedData(out), &out);
    EXPECT_EQ(out, QByteArray("side"));
}

// The luma buffer of -1 bytes cannot allocate, so map fails and leaves U, V and A unmapped.
// mapIfNotMapped fails the same way.
TEST(VideoFrameQt, MappingRollsBackWhenLumaCannotBeMapped)
{
    VideoFrameQt frame(new MemoryVideoBuffer(-1, 4, 8), new MemoryVideoBuffer(4, 2, 8), new MemoryVideoBuffer(4, 2, 8),
                       new MemoryVideoBuffer(16, 4, 8), QSize(4, 4), F::Format_YUV420P);
    EXPECT_FALSE(frame.map(QAbstractVideoBuffer::ReadOnly));
    EXPECT_FALSE(frame.qVideoFrameU().isMapped());
    EXPECT_FALSE(frame.qVideoFrameV().isMapped());
    EXPECT_FALSE(frame.qVideoFrameA().isMapped());
    EXPECT_FALSE(frame.mapIfNotMapped(QAbstractVideoBuffer::ReadOnly));
    EXPECT_FALSE(frame.isMapped());
}

TEST(VideoFrameQt, IsMappedIgnoresTheAlphaPlane)
{
    VideoFrameQt frame(new MemoryVideoBuffer(16, 4, 8), new MemoryVideoBuffer(4, 2, 8), new MemoryVideoBuffer(4, 2, 8),
                       new MemoryVideoBuffer(16, 4, 8), QSize(4, 4), F::Format_YUV420P);
    ASSERT_TRUE(frame.map(QAbstractVideoBuffer::ReadOnly));
    frame.qVideoFrameA().unmap();
    // isMapped stays true after only the alpha plane is unmapped, and mapIfNotMapped returns true
    // without mapping alpha again.
    EXPECT_TRUE(frame.isMapped());
    EXPECT_TRUE(frame.mapIfNotMapped());  // true at once, nothing remapped
    EXPECT_FALSE(frame.qVideoFrameA().isMapped());
    EXPECT_EQ(frame.mapMode(), QAbstractVideoBuffer::ReadOnly);
    frame.unmap();
    EXPECT_FALSE(frame.qVideoFrameY().isMapped());
    EXPECT_FALSE(frame.qVideoFrameU().isMapped());

    const VideoFrameQt& constFrame = frame;
    // The const map takes no mode and maps ReadOnly, and the const unmap releases the planes as
    // the non-const one does.
    ASSERT_TRUE(constFrame.map());
    EXPECT_EQ(frame.mapMode(), QAbstractVideoBuffer::ReadOnly);
    constFrame.unmap();
    EXPECT_FALSE(frame.isMapped());
    EXPECT_FALSE(frame.qVideoFrameA().isMapped());
}

TEST(VideoFrameQt, ImageConstructors)
{
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A frame built from a QImage takes its format and width from the image.
    VideoFrameQt shared(picture);
    EXPECT_EQ(shared.pixelFormat(), F::Format_RGB32);
    EXPECT_EQ(shared.width(), 6);

    VideoFrameQt identity;
    identity.setId(4);
    identity.setViewName("cam");
    identity.setScale(2, 2);
    QImage canvas(6, 4, QImage::Format_ARGB32);
    canvas.fill(0);
    // The second argument supplies the id and view name but not the scale, which stays 1. Mapping
    // exposes the caller's image memory directly, so drawing lands in canvas.
    VideoFrameQt borrowed(canvas, identity);
    EXPECT_EQ(borrowed.id(), 4u);
    EXPECT_EQ(borrowed.viewName(), QByteArray("cam"));
    EXPECT_EQ(borrowed.getScaleX(), 1);
    EXPECT_EQ(borrowed.pixelFormat(), F::Format_ARGB32);
    ASSERT_TRUE(borrowed.map(QAbstractVideoBuffer::ReadWrite));
    EXPECT_EQ(borrowed.bitsY(), canvas.bits());  // the frame draws into the caller's image
    borrowed.unmap();
}

}  // namespace
}  // namespace tarn
