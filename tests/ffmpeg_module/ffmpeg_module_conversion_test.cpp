/*
 * Tests FFmpegModule's conversions between QImage and planar YUV VideoFrame, in both directions.
 * Frames are filled with a sentinel byte per plane, line padding included, so a write anywhere
 * outside the expected rectangle is counted; an image drawn into a frame must appear as
 * limited-range red in exactly its luma rectangle and the rounded-out chroma rectangle. Images
 * read from a frame are pre-filled with 0x5a so that untouched padding can be checked. Refusal
 * cases check that the call returns false and leaves both sides unchanged, and other cases check
 * that the caller's mapping state survives the call.
 */
#include <tarn/ffmpeg_module.h>

#include <cstdlib>
#include <cstring>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <tarn/video_frame.h>

namespace {

using tarn::FFmpegModule;
using tarn::VideoFrame;

// The three planes use different sentinels, so a byte written into the wrong plane is also caught.
constexpr uint8_t kSentinelY = 0x11;
constexpr uint8_t kSentinelU = 0x22;
constexpr uint8_t kSentinelV = 0x33;

// Pure red in limited-range BT.601, as libswscale produces it (within a small tolerance).
constexpr int kRedY = 81;
constexpr int kRedU = 90;
constexpr int kRedV = 240;
// Applies only inside the rectangle; bytes outside it must equal the sentinel exactly.
constexpr int kTolerance = 3;

// Chroma subsampling divisors per axis: 4:2:0 halves both axes, 4:2:2 halves only the width, 4:4:4
// halves neither.
struct PlanarFormat {
    VideoFrame::TarnPixelFormat format;
    int divX;
    int divY;
};
const PlanarFormat kPlanarFormats[] = {
    {VideoFrame::Format_YUV420P, 2, 2},
    {VideoFrame::Format_YUV422P, 2, 1},
    {VideoFrame::Format_YUV444P, 1, 1},
};
// Each image format is paired with each planar format: 32-bit without and with alpha, and packed
// 24-bit.
const QImage::Format kImageFormats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888};

// A frame whose every plane byte, line padding included, holds the plane's sentinel (or the given values).
VideoFrame makeFrame(int width, int height, VideoFrame::TarnPixelFormat format, uint8_t y = kSentinelY,
                     uint8_t u = kSentinelU, uint8_t v = kSentinelV)
{
    // The fill covers bytesPerLine times height, so padding also holds the sentinel; the frame is
    // unmapped afterwards so each test starts from an unmapped frame.
    VideoFrame frame(width, height, format, tarn::BufferProperties(32));
    EXPECT_TRUE(frame.map(VideoFrame::ReadWrite));
    std::memset(frame.bitsY(), y, static_cast<size_t>(frame.bytesPerLineY()) * frame.heightY());
    std::memset(frame.bitsU(), u, static_cast<size_t>(frame.bytesPerLineU()) * frame.heightU());
    std::memset(frame.bitsV(), v, static_cast<size_t>(frame.bytesPerLineV()) * frame.heightV());
    frame.unmap();
    return frame;
}

QImage solidImage(int width, int height, QImage::Format format, QColor colour)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Half-open on both axes, so a zero width or height contains no byte at all.
struct Rect {
    int x, y, w, h;
    bool contains(int col, int row) const { return col >= x && col < x + w && row >= y && row < y + h; }
};

// Counts plane bytes (the whole line, padding included) that differ from what is expected: `inside` within
// the rectangle (within the tolerance), `outside` everywhere else (exactly). For an odd image width the
// last chroma sample covers one image pixel only; it must still be the image's colour.
int countMismatches(const uchar* bits, int bytesPerLine, int rows, const Rect& rect, int inside, uint8_t outside)
{
    int mismatches = 0;
    for (int row = 0; row < rows; ++row) {
        // Walks the whole line up to bytesPerLine rather than the frame width, so a stray write
        // into row padding counts as a mismatch.
        for (int col = 0; col < bytesPerLine; ++col) {
            const int value = bits[row * bytesPerLine + col];
            const bool ok = rect.contains(col, row) ? std::abs(value - inside) <= kTolerance : value == outside;
            mismatches += ok ? 0 : 1;
        }
    }
    return mismatches;
}

// Checks that exactly `luma` (and the matching chroma rectangle) holds red and nothing else changed.
void expectRedAt(VideoFrame& frame, const PlanarFormat& planar, const Rect& luma)
{
    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    // Origin rounds down and size rounds up. For example, luma {5,3,7,5} in 4:2:0 gives chroma
    // {2,1,4,3}: 5/2=2, 3/2=1, (7+1)/2=4, (5+1)/2=3.
    const Rect chroma{luma.x / planar.divX, luma.y / planar.divY, (luma.w + planar.divX - 1) / planar.divX,
                      (luma.h + planar.divY - 1) / planar.divY};
    EXPECT_EQ(countMismatches(frame.bitsY(), frame.bytesPerLineY(), frame.heightY(), luma, kRedY, kSentinelY), 0);
    EXPECT_EQ(countMismatches(frame.bitsU(), frame.bytesPerLineU(), frame.heightU(), chroma, kRedU, kSentinelU), 0);
    EXPECT_EQ(countMismatches(frame.bitsV(), frame.bytesPerLineV(), frame.heightV(), chroma, kRedV, kSentinelV), 0);
    frame.unmap();
}

void expectUnchanged(VideoFrame& frame)
{
    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    // With an empty rectangle, every byte of every plane must still equal its sentinel.
    const Rect none{0, 0, 0, 0};
    EXPECT_EQ(countMismatches(frame.bitsY(), frame.bytesPerLineY(), frame.heightY(), none, 0, kSentinelY), 0);
    EXPECT_EQ(countMismatches(frame.bitsU(), frame.bytesPerLineU(), frame.heightU(), none, 0, kSentinelU), 0);
    EXPECT_EQ(countMismatches(frame.bitsV(), frame.bytesPerLineV(), frame.heightV(), none, 0, kSentinelV), 0);
    frame.unmap();
}

TEST(FFmpegModuleConversion, ImageIntoFrameForEveryFormatPair)
{
    for (const PlanarFormat& planar : kPlanarFormats) {
        for (QImage::Format imageFormat : kImageFormats) {
            SCOPED_TRACE(testing::Message() << "frame format " << planar.format << ", image format " << imageFormat);
            // 20x12 frame; the 7x5 image at (5,3) ends at column 11 and row 7, well inside it.
            VideoFrame frame = makeFrame(20, 12, planar.format);
            // Odd size at an odd position: chroma rounding and row ends are exercised.
            const QImage image = solidImage(7, 5, imageFormat, Qt::red);
            EXPECT_TRUE(FFmpegModule::qimageToVideoFrame(image, frame, QPoint(5, 3)));
            // The frame was unmapped before the call and must be unmapped again afterwards.
            EXPECT_FALSE(frame.isMapped());
            expectRedAt(frame, planar, Rect{5, 3, 7, 5});
        }
    }
}

TEST(FFmpegModuleConversion, ImagePositionsCountFromTheFarEdgeWhenNegative)
{
    // Only 4:2:0 is used here. A negative coordinate becomes the frame size plus that coordinate,
    // clamped at 0: -10 on the 20-wide axis gives x 10, and -40 on the 12-high axis gives 12-40,
    // which clamps to 0.
    const PlanarFormat& planar = kPlanarFormats[0];
    const struct {
        QPoint position;
        Rect expected;
    } cases[] = {
        {QPoint(-10, -10), Rect{10, 2, 10, 10}},  // 10 pixels from the right and bottom edges
        {QPoint(-30, -40), Rect{0, 0, 10, 10}},   // still negative: 0
        {QPoint(-10, 0), Rect{10, 0, 10, 10}},
        {QPoint(0, 2), Rect{0, 2, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x() << "," << c.position.y());
        VideoFrame frame = makeFrame(20, 12, planar.format);
        EXPECT_TRUE(FFmpegModule::qimageToVideoFrame(solidImage(10, 10, QImage::Format_RGB32, Qt::red), frame,
                                                     c.position));
        expectRedAt(frame, planar, c.expected);
    }
}

// Each case overshoots by one pixel or more: 11+10=21 exceeds the width of 20, and 3+10=13 exceeds
// the height of 12. Position -9 maps to x 11, which also overshoots.
TEST(FFmpegModuleConversion, ImageThatDoesNotFitIsRejected)
{
    const struct {
        QSize size;
        QPoint position;
    } cases[] = {
        {QSize(10, 10), QPoint(11, 0)},  // one column past the right edge
        {QSize(10, 10), QPoint(0, 3)},   // one row past the bottom edge
        {QSize(10, 10), QPoint(-9, 0)},  // from the right edge, 9 columns left
        {QSize(21, 5), QPoint(0, 0)},    // wider than the frame
        {QSize(5, 13), QPoint(0, 0)},    // taller than the frame
    };
    for (const PlanarFormat& planar : kPlanarFormats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << planar.format << " " << c.size.width() << "x" << c.size.height()
                                            << " at " << c.position.x() << "," << c.position.y());
            VideoFrame frame = makeFrame(20, 12, planar.format);
            EXPECT_FALSE(FFmpegModule::qimageToVideoFrame(solidImage(c.size.width(), c.size.height(),
                                                                     QImage::Format_RGB32, Qt::red),
                                                          frame, c.position));
            // A rejected call must not write any partial picture.
            expectUnchanged(frame);
        }
    }
}

// Refusals: a paletted image, a null image, a frame mapped read-only, a single-plane RGB frame and
// a null frame.
TEST(FFmpegModuleConversion, ImageIntoFrameRefusals)
{
    const QImage red = solidImage(4, 4, QImage::Format_RGB32, Qt::red);
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorCount(1);
    indexed.setColor(0, qRgb(255, 0, 0));
    indexed.fill(0);

    VideoFrame frame = makeFrame(20, 12, VideoFrame::Format_YUV420P);
    EXPECT_FALSE(FFmpegModule::qimageToVideoFrame(indexed, frame, QPoint(0, 0)));
    EXPECT_FALSE(FFmpegModule::qimageToVideoFrame(QImage(), frame, QPoint(0, 0)));
    expectUnchanged(frame);

    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    // The frame is already mapped read-only, so it cannot be written and the call returns false.
    EXPECT_FALSE(FFmpegModule::qimageToVideoFrame(red, frame, QPoint(0, 0)));
    frame.unmap();
    expectUnchanged(frame);

    // A single-plane RGB frame has no FFmpeg correspondence here; nor has a null frame.
    VideoFrame rgb(QImage(8, 8, QImage::Format_RGB32));
    EXPECT_FALSE(FFmpegModule::qimageToVideoFrame(red, rgb, QPoint(0, 0)));
    VideoFrame null;
    EXPECT_FALSE(FFmpegModule::qimageToVideoFrame(red, null, QPoint(0, 0)));
}

// When the caller has already mapped the frame read-write, the call keeps that mapping and its
// mode; the pixels are checked only after unmapping.
TEST(FFmpegModuleConversion, MappedFrameStaysMapped)
{
    VideoFrame frame = makeFrame(20, 12, VideoFrame::Format_YUV420P);
    ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
    EXPECT_TRUE(FFmpegModule::qimageToVideoFrame(solidImage(4, 4, QImage::Format_RGB888, Qt::red), frame,
                                                 QPoint(2, 2)));
    EXPECT_TRUE(frame.isMapped());
    EXPECT_EQ(frame.mapMode(), VideoFrame::ReadWrite);
    frame.unmap();
    expectRedAt(frame, kPlanarFormats[0], Rect{2, 2, 4, 4});
}

// Every pixel of the image is red and the bytes past each row's pixels (line padding) kept their value.
void expectRedImage(const QImage& image, uint8_t paddingValue)
{
    int wrongPixels = 0;
    int wrongPadding = 0;
    // Pixel bytes per row. For example, 9 pixels of RGB888 take 27 bytes; Qt pads scanlines to
    // 4-byte multiples, so one padding byte follows.
    const int rowBytes = image.width() * image.depth() / 8;
    for (int row = 0; row < image.height(); ++row) {
        for (int col = 0; col < image.width(); ++col) {
            const QRgb pixel = image.pixel(col, row);
            // Allows a small rounding error from the YUV-to-RGB conversion; alpha must be opaque
            // for every format, including those without an alpha channel.
            const bool red = qRed(pixel) >= 250 && qGreen(pixel) <= 6 && qBlue(pixel) <= 6 && qAlpha(pixel) == 255;
            wrongPixels += red ? 0 : 1;
        }
        const uchar* line = image.constScanLine(row);
        for (int b = rowBytes; b < image.bytesPerLine(); ++b)
            wrongPadding += line[b] == paddingValue ? 0 : 1;
    }
    EXPECT_EQ(wrongPixels, 0);
    EXPECT_EQ(wrongPadding, 0);
}

TEST(FFmpegModuleConversion, FrameIntoImageForEveryFormatPair)
{
    for (const PlanarFormat& planar : kPlanarFormats) {
        for (QImage::Format imageFormat : kImageFormats) {
            // The frame is 16x10. The image keeps its own size and format, so the frame is scaled
            // into it, both down and up.
            for (QSize size : {QSize(16, 10), QSize(9, 5), QSize(31, 21)}) {  // same, smaller, larger
                SCOPED_TRACE(testing::Message() << "frame format " << planar.format << ", image format "
                                                << imageFormat << ", " << size.width() << "x" << size.height());
                VideoFrame frame = makeFrame(16, 10, planar.format, kRedY, kRedU, kRedV);
                QImage image(size, imageFormat);
                // The fill includes row padding, which must still read 0x5a after the call.
                std::memset(image.bits(), 0x5a, static_cast<size_t>(image.sizeInBytes()));
                ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
                EXPECT_TRUE(FFmpegModule::videoFrameToQImage(frame, image));
                // videoFrameToQImage needs a mapped frame and must leave it mapped.
                EXPECT_TRUE(frame.isMapped());
                frame.unmap();
                EXPECT_EQ(image.size(), size);
                EXPECT_EQ(image.format(), imageFormat);
                expectRedImage(image, 0x5a);
            }
        }
    }
}

TEST(FFmpegModuleConversion, FrameIntoImageDetachesTheImage)
{
    VideoFrame frame = makeFrame(8, 8, VideoFrame::Format_YUV420P, kRedY, kRedU, kRedV);
    // The copy at the next line shares pixel data with image, so the conversion must detach image
    // rather than write into the shared buffer.
    QImage image = solidImage(8, 8, QImage::Format_RGB32, Qt::blue);
    const QImage shared = image;
    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    EXPECT_TRUE(FFmpegModule::videoFrameToQImage(frame, image));
    frame.unmap();
    // An 8-pixel RGB32 row fills its 32 bytes exactly, so there is no padding and the padding
    // value is never compared.
    expectRedImage(image, 0);
    EXPECT_EQ(shared.pixel(0, 0), QColor(Qt::blue).rgb());
}

TEST(FFmpegModuleConversion, FrameIntoImageRefusals)
{
    VideoFrame frame = makeFrame(8, 8, VideoFrame::Format_YUV420P, kRedY, kRedU, kRedV);
    const QImage blue = solidImage(8, 8, QImage::Format_RGB32, Qt::blue);

    QImage image = blue;
    // The frame is not mapped yet, so the call refuses. A null frame is refused too, and in both
    // cases image still equals blue.
    EXPECT_FALSE(FFmpegModule::videoFrameToQImage(frame, image));  // not mapped
    EXPECT_FALSE(FFmpegModule::videoFrameToQImage(VideoFrame(), image));
    EXPECT_EQ(image, blue);

    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.fill(0);
    const QImage indexedBefore = indexed.copy();
    // A paletted target is refused and keeps its bytes; a null image is refused as well.
    EXPECT_FALSE(FFmpegModule::videoFrameToQImage(frame, indexed));
    EXPECT_EQ(indexed, indexedBefore);
    QImage null;
    EXPECT_FALSE(FFmpegModule::videoFrameToQImage(frame, null));
    frame.unmap();

    VideoFrame rgb(blue);
    ASSERT_TRUE(rgb.map(VideoFrame::ReadOnly));
    image = QImage(8, 8, QImage::Format_RGB32);
    // A single-plane RGB frame is refused even when it is mapped.
    EXPECT_FALSE(FFmpegModule::videoFrameToQImage(rgb, image));
    rgb.unmap();
}

}  // namespace
