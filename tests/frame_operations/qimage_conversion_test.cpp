// convertToQImage, qimage2videoFrame and qImageAlphaChannel2videoFrame: sizes, rectangles, reference
// conversions, colours, enlarging, vertical reduction, and the pixels around what is drawn.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include <tarn/ffmpeg_module.h>
#include <tarn/frame_conversion.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/ffmpeg_ptr.h"
#include "common/test_support.h"
#include "frame_operations/frame_test_helpers.h"
#include "sample-media/sample_media.h"

namespace tarn {
namespace {

using namespace frametest;

TEST(ConvertToQImage, OutputSizeFromScaleRatiosOrRequestedSize)
{
    VideoFrame frame = makePatternFrame(320, 240, F::Format_YUV420P);
    frame.setScale(2, 1);
    struct Case {
        int imageWidth, imageHeight, numX, denX, numY, denY;
        QSize expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, QSize(640, 240)},
        {0, 0, 1, 2, 1, 2, QSize(160, 120)},
        {100, 50, 1, 2, 1, 2, QSize(100, 50)},
        {100, 0, 3, 1, 0, 5, QSize(960, 240)},  // a size needs both dimensions; denY 0 falls back to the scale
    };
    for (const Case& c : cases) {
        const QImage image = frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, c.imageWidth, c.imageHeight,
                                                   c.numX, c.denX, c.numY, c.denY);
        EXPECT_EQ(image.size(), c.expected);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
    EXPECT_FALSE(frame.isMapped());
    EXPECT_TRUE(VideoFrame().convertToQImage(F::Format_Invalid, 0, 0, -1, -1, 10, 10, 0, 0, 0, 0).isNull());
}

TEST(ConvertToQImage, AskedSizeIsMadeOrRefused)
{
    // An asked size is the image's size, however far it is from the frame's; a size no picture may have
    // gives a null image (not one of some other size).
    VideoFrame frame = makePatternFrame(320, 240, F::Format_YUV420P);
    const QImage wide = frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, 40000, 2, 0, 0, 0, 0);
    EXPECT_EQ(wide.size(), QSize(40000, 2));
    EXPECT_NE(wide.pixel(20000, 1), qRgb(0, 0, 0));
    EXPECT_TRUE(frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, 100000, 100000, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, INT_MAX, INT_MAX, 0, 0, 0, 0).isNull());
    EXPECT_FALSE(frame.isMapped());
}

TEST(ConvertToQImage, EmptyRectangleHasNoScalerContext)
{
    // x at the right edge or w = 0: with an asked size the image is black and the call says that libswscale
    // gave no context; without one there is no size to make an image of.
    VideoFrame frame = makePatternFrame(32, 16, F::Format_YUV420P);
    for (const QRect& rect : {QRect(32, 0, 4, 4), QRect(0, 0, 0, 4), QRect(0, 16, 4, 4)}) {
        const DebugMessages debug;
        const QImage sized = frame.convertToQImage(F::Format_Invalid, rect.x(), rect.y(), rect.width(),
                                                   rect.height(), 8, 8, 0, 0, 0, 0);
        ASSERT_EQ(sized.size(), QSize(8, 8));
        EXPECT_EQ(sized.pixel(3, 3), qRgb(0, 0, 0));
        EXPECT_EQ(debug.messages(), std::vector<std::string>{"swscale context is null"});
        EXPECT_TRUE(frame.convertToQImage(F::Format_Invalid, rect.x(), rect.y(), rect.width(), rect.height(), 0, 0,
                                          0, 0, 0, 0)
                        .isNull());
    }
}

TEST(ConvertToQImage, NegativeYCountsFromTheBottom)
{
    // Bottom 10 rows white, the rest black.
    VideoFrame frame = makeFrame(
        32, 240, F::Format_YUV420P, [](int, int y) { return static_cast<uint8_t>(y >= 230 ? 235 : 16); },
        [](int, int) { return uint8_t{128}; }, [](int, int) { return uint8_t{128}; });
    const QImage image = frame.convertToQImage(F::Format_Invalid, 0, -10, -1, -1, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(image.size(), QSize(32, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    // Still negative after counting from the bottom: an unfilled (black) image of the asked size.
    const QImage refused = frame.convertToQImage(F::Format_Invalid, 0, -241, -1, -1, 8, 8, 0, 0, 0, 0);
    ASSERT_EQ(refused.size(), QSize(8, 8));
    EXPECT_EQ(refused.pixel(3, 3), qRgb(0, 0, 0));
}

// The first picture of a committed sample, decoded by the library's codec layer.
VideoFrame firstDecodedPicture(const std::string& file)
{
    const auto media = tarnsamples::readPackets(test::dataPath(file));
    auto decoder = tarncodecs::createCodecDecoder(media.kind, false);
    if (!decoder)
        return VideoFrame();
    for (const auto& packet : media.packets) {
        auto unit = std::make_unique<tarncodecs::EncodedFrame>(
            tarncodecs::Buffer::copyOf(packet.data(), static_cast<uint32_t>(packet.size())), media.kind);
        auto frames = decoder->decode(std::move(unit));
        if (!frames.empty())
            return VideoFrame(std::move(*frames.front()));
    }
    auto tail = decoder->flush();
    return tail.empty() ? VideoFrame() : VideoFrame(std::move(*tail.front()));
}

TEST(ConvertToQImage, DecodedPictureEqualsADirectLibswscaleConversion)
{
    struct Case {
        const char* file;
        int x, y, w, h, outWidth, outHeight;
        ColorRange range;  ///< what the decoder reports
    };
    const Case cases[] = {
        {"mpeg2_61x31.m2v", 0, 0, -1, -1, 61, 31, ColorRange::Studio},
        {"mpeg2_61x31.m2v", 0, 0, -1, -1, 122, 62, ColorRange::Studio},
        {"h264_baseline_62x34.h264", 3, 5, 40, 21, 40, 21, ColorRange::Studio},
        {"mjpeg422_61x31.mjpeg", 2, 2, -1, -1, 33, 17, ColorRange::Full},
    };
    for (const Case& c : cases) {
        VideoFrame frame = firstDecodedPicture(c.file);
        ASSERT_TRUE(frame.isValid()) << c.file;
        EXPECT_EQ(frame.colorRange(), c.range) << c.file;
        const QImage image =
            frame.convertToQImage(F::Format_Invalid, c.x, c.y, c.w, c.h, c.outWidth, c.outHeight, 0, 0, 0, 0);
        ASSERT_EQ(image.size(), QSize(c.outWidth, c.outHeight));

        // Independent conversion of the same planes into a generously padded buffer.
        ASSERT_TRUE(frame.map());
        const int columns = c.w < 0 ? frame.width() - c.x : c.w;
        const int rows = c.h < 0 ? frame.height() - c.y : c.h;
        const bool is420 = frame.pixelFormat() == F::Format_YUV420P;
        // libswscale's own full-range formats read the samples as a full-range picture.
        const bool full = c.range == ColorRange::Full;
        const AVPixelFormat format = is420 ? (full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P)
                                           : (full ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV422P);
        tarncodecs::ffmpeg::SwsContextPtr context(sws_getContext(columns, rows, format, c.outWidth, c.outHeight,
                                                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                                                 nullptr));
        ASSERT_TRUE(context);
        const uint8_t* planes[4] = {
            frame.bitsY() + c.y * frame.bytesPerLineY() + c.x,
            frame.bitsU() + (is420 ? c.y / 2 : c.y) * frame.bytesPerLineU() + c.x / 2,
            frame.bitsV() + (is420 ? c.y / 2 : c.y) * frame.bytesPerLineV() + c.x / 2,
            nullptr,
        };
        const int strides[4] = {frame.bytesPerLineY(), frame.bytesPerLineU(), frame.bytesPerLineV(), 0};
        const int line = 4 * c.outWidth + 256;
        std::vector<uint8_t> reference(static_cast<size_t>(line) * c.outHeight + 256);
        uint8_t* out[4] = {reference.data()};
        int outStride[4] = {line};
        ASSERT_GT(sws_scale(context.get(), planes, strides, 0, rows, out, outStride), 0);
        frame.unmap();
        for (int row = 0; row < c.outHeight; ++row)
            ASSERT_EQ(0, std::memcmp(image.constScanLine(row), reference.data() + row * line, 4 * c.outWidth))
                << c.file << " row " << row;
    }
}

TEST(ConvertToQImage, ColourBarsComeOutWithinTwo)
{
    // 100 % colour bars as rounded BT.601 studio-range samples (fill's truncated conversion loses up to one
    // chroma step, which the way back amplifies past 2, so the bars are written as exact YUV values).
    struct Bar {
        QRgb rgb;
        unsigned int yuv;
    };
    const Bar bars[] = {
        {qRgb(255, 255, 255), 0xEB8080}, {qRgb(255, 255, 0), 0xD21092}, {qRgb(0, 255, 255), 0xAAA610},
        {qRgb(0, 255, 0), 0x913622},     {qRgb(255, 0, 255), 0x6ACADE}, {qRgb(255, 0, 0), 0x515AF0},
        {qRgb(0, 0, 255), 0x29F06E},     {qRgb(0, 0, 0), 0x108080},
    };
    const int barWidth = 16;
    VideoFrame frame(8 * barWidth, 16, F::Format_YUV420P, BufferProperties(16));
    ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
    for (int i = 0; i < 8; ++i)
        frame.fillYuv(bars[i].yuv, tarn::Rect{i * barWidth, 0, barWidth, 16});
    frame.unmap();
    const QImage image = frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(image.size(), QSize(8 * barWidth, 16));
    for (int i = 0; i < 8; ++i) {
        for (int x = i * barWidth + 2; x < (i + 1) * barWidth - 2; ++x) {
            const QRgb got = image.pixel(x, 8);
            EXPECT_NEAR(qRed(got), qRed(bars[i].rgb), 2) << "bar " << i << " x " << x;
            EXPECT_NEAR(qGreen(got), qGreen(bars[i].rgb), 2) << "bar " << i << " x " << x;
            EXPECT_NEAR(qBlue(got), qBlue(bars[i].rgb), 2) << "bar " << i << " x " << x;
        }
    }
}

QImage solidImage(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Luma samples of the frame as '.' (unchanged from `before`) and '#'.
std::string changedLuma(VideoFrame& frame, uint8_t before, int step = 1)
{
    std::string out;
    frame.map();
    for (int y = 0; y < frame.height(); y += step) {
        for (int x = 0; x < frame.width(); x += step)
            out += sampleAt(frame.impl()->qVideoFrameY(), x, y) == before ? '.' : '#';
        out += '|';
    }
    frame.unmap();
    return out;
}

TEST(QImageToFrame, PositionsWithoutEnlarging)
{
    struct Case {
        const char* name;
        int imageWidth, imageHeight, x, y;
        bool result;
        std::string luma;  // every 10th sample of a 100 x 100 frame
    };
    const std::string untouched = std::string() + "..........|" + "..........|" + "..........|" + "..........|" +
                                  "..........|" + "..........|" + "..........|" + "..........|" + "..........|" +
                                  "..........|";
    std::string bottomRight = untouched;
    bottomRight[8 * 11 + 8] = bottomRight[8 * 11 + 9] = bottomRight[9 * 11 + 8] = bottomRight[9 * 11 + 9] = '#';
    std::string clipped = untouched;  // a 300 x 20 image at (70, 0): only what lands in the frame
    clipped[7] = clipped[8] = clipped[9] = clipped[11 + 7] = clipped[11 + 8] = clipped[11 + 9] = '#';
    const Case cases[] = {
        {"20 x 20 at (-20, -20): bottom-right corner", 20, 20, -20, -20, true, bottomRight},
        {"at (100, 0): nothing drawn", 20, 20, 100, 0, true, untouched},
        {"larger than the frame: clipped to it", 300, 20, 70, 0, true, clipped},
    };
    for (const Case& c : cases) {
        VideoFrame frame = makeFlatFrame(100, 100, F::Format_YUV420P, 16, 128, 128);
        EXPECT_EQ(qimage2videoFrame(solidImage(c.imageWidth, c.imageHeight, qRgb(255, 255, 255)), frame, c.x, c.y,
                                    false, 0, 1),
                  c.result)
            << c.name;
        EXPECT_FALSE(frame.isMapped()) << c.name;
        EXPECT_EQ(changedLuma(frame, 16, 10), c.luma) << c.name;
    }
}

TEST(QImageToFrame, OddRectanglesLeaveEverySurroundingSampleAlone)
{
    struct Case {
        int imageWidth, imageHeight, x, y;
    };
    for (const Case& c : {Case{21, 7, 10, 4}, Case{1, 1, 63, 15}, Case{3, 3, 61, 13}, Case{5, 2, 0, 0}}) {
        VideoFrame frame = makeFlatFrame(64, 16, F::Format_YUV420P, 16, 128, 128);
        ASSERT_TRUE(qimage2videoFrame(solidImage(c.imageWidth, c.imageHeight, qRgb(255, 255, 255)), frame, c.x,
                                      c.y, false, 0, 1));
        ASSERT_TRUE(frame.map());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= c.x && x < c.x + c.imageWidth && y >= c.y && y < c.y + c.imageHeight;
                ASSERT_EQ(sampleAt(frame.impl()->qVideoFrameY(), x, y), inside ? 235 : 16)
                    << c.imageWidth << "x" << c.imageHeight << " at " << x << "," << y;
            }
        frame.unmap();
    }
}

TEST(QImageToFrame, SamplesRightOfTheDrawnRectangleKeepTheirValues)
{
    // A frame wide enough that its rows have room for libswscale's overshoot after the rectangle: the
    // overshoot must still not land on the frame's own samples (right of the rectangle, or at the start of
    // the next row).
    VideoFrame frame = makeFlatFrame(200, 100, F::Format_YUV420P, 50, 60, 70);
    ASSERT_TRUE(qimage2videoFrame(solidImage(20, 20, qRgb(255, 255, 255)), frame, 180, 10, false, 0, 1));
    ASSERT_TRUE(frame.map());
    const QVideoFrame planes[3] = {frame.impl()->qVideoFrameY(), frame.impl()->qVideoFrameU(),
                                   frame.impl()->qVideoFrameV()};
    for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : 1;
        for (int y = 0; y < planes[i].height(); ++y)
            for (int x = 0; x < planes[i].width(); ++x) {
                const bool inside = x >= (180 >> shift) && y >= (10 >> shift) && y < (30 >> shift);
                if (!inside) {
                    ASSERT_EQ(sampleAt(planes[i], x, y), 50 + 10 * i) << "plane " << i << " at " << x << "," << y;
                }
            }
    }
    frame.unmap();
}

TEST(QImageToFrame, ColoursKeepTheirChannels)
{
    struct Case {
        QImage::Format format;
        QRgb colour;
        int y, u, v;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, qRgb(255, 0, 0), 82, 90, 240},
        {QImage::Format_ARGB32, qRgb(0, 0, 255), 41, 240, 110},
        {QImage::Format_RGB888, qRgb(255, 0, 0), 82, 90, 240},
    };
    for (const Case& c : cases) {
        VideoFrame frame = makeFlatFrame(8, 8, F::Format_YUV420P, 0, 0, 0);
        ASSERT_TRUE(qimage2videoFrame(solidImage(8, 8, c.colour, c.format), frame, 0, 0, false, 0, 1));
        ASSERT_TRUE(frame.map());
        EXPECT_NEAR(sampleAt(frame.impl()->qVideoFrameY(), 3, 3), c.y, 2) << c.format;
        EXPECT_NEAR(sampleAt(frame.impl()->qVideoFrameU(), 1, 1), c.u, 2) << c.format;
        EXPECT_NEAR(sampleAt(frame.impl()->qVideoFrameV(), 1, 1), c.v, 2) << c.format;
        frame.unmap();
    }
}

TEST(QImageToFrame, EnlargingKeepsTheOldPictureAndScale)
{
    // 50 x 50 white image at (80, 0) into a 100 x 100 frame of luma 100.
    VideoFrame frame = makeFlatFrame(100, 100, F::Format_YUV420P, 100, 60, 70);
    frame.setScale(2, 1);
    VideoFrame original = frame;
    ASSERT_TRUE(qimage2videoFrame(solidImage(50, 50, qRgb(255, 255, 255)), frame, 80, 0, true, 0, 1));
    EXPECT_NE(frame, original);
    EXPECT_EQ(QSize(frame.width(), frame.height()), QSize(130, 100));
    EXPECT_EQ(frame.getScaleX(), 2);
    EXPECT_EQ(frame.getScaleY(), 1);
    EXPECT_EQ(frame.pixelFormat(), F::Format_YUV420P);
    EXPECT_FALSE(frame.isMapped());
    ASSERT_TRUE(frame.map());
    const QVideoFrame y = frame.impl()->qVideoFrameY(), u = frame.impl()->qVideoFrameU();
    EXPECT_EQ(sampleAt(y, 79, 10), 100);   // old picture
    EXPECT_EQ(sampleAt(y, 80, 10), 235);   // image
    EXPECT_EQ(sampleAt(y, 129, 49), 235);  // image
    EXPECT_EQ(sampleAt(y, 129, 50), 0);    // enlarged area below the image
    EXPECT_EQ(sampleAt(y, 99, 99), 100);
    EXPECT_EQ(sampleAt(u, 39, 10), 60);
    EXPECT_EQ(sampleAt(u, 64, 40), 128);
    frame.unmap();

    // 200 x 100 at (0, 0): the frame becomes 200 x 100 and the image covers it.
    VideoFrame second = makeFlatFrame(100, 100, F::Format_YUV420P, 100, 60, 70);
    ASSERT_TRUE(qimage2videoFrame(solidImage(200, 100, qRgb(0, 0, 0)), second, 0, 0, true, 0, 1));
    EXPECT_EQ(QSize(second.width(), second.height()), QSize(200, 100));
    // Every sample is the black image's luma (16): none differs from it.
    EXPECT_EQ(changedLuma(second, 16, 20), "..........|..........|..........|..........|..........|");
}

TEST(QImageToFrame, VerticalDivisorTwoHalvesTheRows)
{
    // 100-row image: top half white, bottom half black, drawn into 50 rows of a 64 x 80 frame.
    QImage image(64, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, y < 50 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    VideoFrame frame = makeFlatFrame(64, 80, F::Format_YUV420P, 100, 128, 128);
    ASSERT_TRUE(qimage2videoFrame(image, frame, 0, 0, false, 0, 2));
    ASSERT_TRUE(frame.map());
    const QVideoFrame y = frame.impl()->qVideoFrameY();
    EXPECT_EQ(sampleAt(y, 10, 0), 235);
    EXPECT_EQ(sampleAt(y, 10, 23), 235);
    EXPECT_EQ(sampleAt(y, 10, 26), 16);
    EXPECT_EQ(sampleAt(y, 10, 49), 16);
    EXPECT_EQ(sampleAt(y, 10, 50), 100);  // below the 50 drawn rows
    EXPECT_EQ(sampleAt(y, 10, 79), 100);
    frame.unmap();
}

TEST(QImageToFrame, RefusalsAndMappingState)
{
    VideoFrame frame = makeFlatFrame(16, 16, F::Format_YUV420P, 1, 1, 1);
    EXPECT_FALSE(qimage2videoFrame(QImage(), frame, 0, 0, false, 0, 1));
    EXPECT_FALSE(qimage2videoFrame(solidImage(4, 4, 0, QImage::Format_Indexed8), frame, 0, 0, false, 0, 1));
    EXPECT_FALSE(qimage2videoFrame(solidImage(4, 4, 0), frame, 0, 0, false, 0, 0));
    VideoFrame null;
    EXPECT_FALSE(qimage2videoFrame(solidImage(4, 4, 0), null, 0, 0, false, 0, 1));
    VideoFrame rgb(solidImage(4, 4, 0));  // single plane: nothing to draw YUV into
    EXPECT_FALSE(qimage2videoFrame(solidImage(4, 4, 0), rgb, 0, 0, false, 0, 1));
    EXPECT_FALSE(rgb.isMapped());

    // Mapped read-only on entry: remapped for writing and left mapped.
    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    ASSERT_TRUE(qimage2videoFrame(solidImage(4, 4, qRgb(255, 255, 255)), frame, 0, 0, false, 0, 1));
    EXPECT_TRUE(frame.isMapped());
    EXPECT_EQ(frame.mapMode(), VideoFrame::ReadWrite);
    EXPECT_EQ(frame.bitsY()[0], 235);
    frame.unmap();
}

TEST(QImageAlpha, CopiesTheAlphaChannelIntoTheAlphaPlane)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(1, 2, 3, x * 50 + y));
    VideoFrame frame = makeFlatFrame(5, 3, F::Format_YUV420P, 0, 0, 0);
    ASSERT_TRUE(qImageAlphaChannel2videoFrame(image, frame));
    EXPECT_FALSE(frame.isMapped());
    ASSERT_TRUE(frame.map());
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameA(), 4, 2), 202);
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameA(), 0, 1), 1);
    frame.unmap();

    // Premultiplied and 8-bit alpha formats read the same alpha.
    ASSERT_TRUE(qImageAlphaChannel2videoFrame(image.convertToFormat(QImage::Format_Alpha8), frame));
    ASSERT_TRUE(frame.map());
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameA(), 4, 2), 202);
    frame.unmap();
}

TEST(QImageAlpha, MappingsOfTheCallerAreNotWrittenThroughOrUndone)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(qRgba(1, 2, 3, 77));
    // Mapped for reading: no write, the mapping stays as it was.
    VideoFrame frame = makeFlatFrame(5, 3, F::Format_YUV420P, 0, 0, 0);
    ASSERT_TRUE(frame.map(VideoFrame::ReadOnly));
    EXPECT_FALSE(qImageAlphaChannel2videoFrame(image, frame));
    EXPECT_TRUE(frame.isMapped());
    EXPECT_EQ(frame.mapMode(), VideoFrame::ReadOnly);
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameA(), 2, 1), 255);
    frame.unmap();
    // Mapped for writing: written, and still mapped for the caller.
    ASSERT_TRUE(frame.map(VideoFrame::ReadWrite));
    EXPECT_TRUE(qImageAlphaChannel2videoFrame(image, frame));
    EXPECT_TRUE(frame.isMapped());
    EXPECT_EQ(frame.mapMode(), VideoFrame::ReadWrite);
    EXPECT_EQ(sampleAt(frame.impl()->qVideoFrameA(), 2, 1), 77);
    frame.unmap();
}

TEST(QImageAlpha, Refusals)
{
    VideoFrame frame = makeFlatFrame(5, 3, F::Format_YUV420P, 0, 0, 0);
    EXPECT_FALSE(qImageAlphaChannel2videoFrame(solidImage(5, 3, 0), frame));  // no alpha channel
    EXPECT_FALSE(frame.isMapped());
    EXPECT_FALSE(qImageAlphaChannel2videoFrame(solidImage(4, 3, 0, QImage::Format_ARGB32), frame));  // size
    EXPECT_FALSE(frame.isMapped());
    VideoFrame noAlpha = withoutAlpha(frame);
    EXPECT_FALSE(qImageAlphaChannel2videoFrame(solidImage(5, 3, 0, QImage::Format_ARGB32), noAlpha));
    EXPECT_FALSE(noAlpha.isMapped());
    VideoFrame null;
    EXPECT_FALSE(qImageAlphaChannel2videoFrame(solidImage(5, 3, 0, QImage::Format_ARGB32), null));
}

TEST(FrameSave, WritesWhatTheFFmpegModuleRenders)
{
    // save renders through FFmpegModule::videoFrameToQImage (libswscale's default filter) into an ARGB32
    // image; convertToQImage (bilinear) gives other pixels on this pattern, so the route shows.
    VideoFrame frame = makePatternFrame(23, 11, F::Format_YUV420P);
    const std::string path = test::scratchDir("frame_save") + "/pattern.png";
    frame.save(QString::fromStdString(path));
    EXPECT_FALSE(frame.isMapped());
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());

    QImage expected(23, 11, QImage::Format_ARGB32);
    ASSERT_TRUE(frame.map());
    ASSERT_TRUE(FFmpegModule::videoFrameToQImage(frame, expected));
    frame.unmap();
    const QImage bilinear = frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, 23, 11, 0, 0, 0, 0);
    ASSERT_EQ(saved.size(), expected.size());
    int differentFromBilinear = 0;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 23; ++x) {
            ASSERT_EQ(saved.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            differentFromBilinear += (saved.pixel(x, y) | 0xFF000000u) != (bilinear.pixel(x, y) | 0xFF000000u);
        }
    }
    EXPECT_GT(differentFromBilinear, 0);

    // A frame mapped by the caller stays mapped.
    ASSERT_TRUE(frame.map());
    frame.save(QString::fromStdString(path));
    EXPECT_TRUE(frame.isMapped());
    frame.unmap();
}

}  // namespace
}  // namespace tarn
