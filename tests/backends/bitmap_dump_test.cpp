/*
 * Tests dumpFrameToBitmap, which writes a decoded frame as an uncompressed 24-bit BMP file. A BGR
 * frame must come out byte for byte behind fixed headers. A decoded YUV picture must match
 * libswscale's conversion in the frame's own colour range. Unusable frames or paths must fail
 * without leaving a file. expectedHeaders builds the 1078-byte header block that every successful
 * case compares against.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <tarn/codec_diagnostics.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/ffmpeg_ptr.h"
#include "common/test_support.h"
#include "sample-media/sample_media.h"

namespace {

using namespace tarncodecs;

// Pixel data starts at byte 1078, after a 14-byte file header, a 40-byte info header and 1024 zero
// bytes. Rows carry no padding, so a 3 x 2 frame gives a file of 3 * 3 * 2 + 1078 = 1096 bytes.
std::vector<uint8_t> expectedHeaders(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes(1078, 0);
    // Stores value little-endian in the four bytes starting at offset.
    auto put = [&bytes](size_t offset, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 3 * width * height + 1078);
    put(10, 1078);
    put(14, 40);
    put(18, width);
    // A negative height marks the rows as stored top-down, so the frame's first row is the file's
    // first row.
    put(22, static_cast<uint32_t>(-static_cast<int32_t>(height)));
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

TEST(BitmapDumpTest, BgrFrameIsWrittenAsStoredBehindByteExactHeaders)
{
    DecodedFrame frame(3, 2, PixelBGR24);
    // A 3 x 2 BGR24 frame is 18 bytes, filled with 1 to 18 so that any reordering or padding would
    // show in the comparison.
    for (uint32_t i = 0; i < 18; ++i)
        frame.plane(0).data->data()[i] = static_cast<uint8_t>(i + 1);
    const std::string path = tarn::test::scratchDir("bitmap_dump") + "/bgr.bmp";
    ASSERT_TRUE(dumpFrameToBitmap(frame, path));

    std::vector<uint8_t> expected = expectedHeaders(3, 2);
    for (uint8_t i = 1; i <= 18; ++i)
        expected.push_back(i);
    EXPECT_EQ(tarn::test::readFile(path), expected);
}

// A Motion JPEG picture is full range: dumped in its own range it is libswscale's rendering of the
// decoder's yuvj420p picture. The same samples said to be studio range give the studio rendering.
TEST(BitmapDumpTest, DecodedPictureIsConvertedToBgrInItsColourRangeLikeTheScalerDoes)
{
    const auto media = tarnsamples::readPackets(tarn::test::dataPath("mjpeg420_61x31.mjpeg"));
    ASSERT_FALSE(media.packets.empty());
    auto decoder = createCodecDecoder(MJPEG, false);
    const auto& first = media.packets[0];
    auto frames = decoder->decode(
        std::make_unique<EncodedFrame>(Buffer::copyOf(first.data(), static_cast<uint32_t>(first.size())), MJPEG));
    ASSERT_EQ(frames.size(), 1u);
    DecodedFrame& picture = *frames[0];
    // The MJPEG decoder reports full range; the loop below then overrides that range on the same
    // samples.
    EXPECT_EQ(picture.colorRange(), tarn::ColorRange::Full);

    struct Case {
        tarn::ColorRange range;
        AVPixelFormat referenceFormat;  ///< what libswscale reads the samples as
    };
    for (const Case c : {Case{tarn::ColorRange::Full, AV_PIX_FMT_YUVJ420P},
                         Case{tarn::ColorRange::Studio, AV_PIX_FMT_YUV420P}}) {
        SCOPED_TRACE(static_cast<int>(c.range));
        picture.setColorRange(c.range);
        // Reference: the scaler's default same-size conversion into rows with plenty of slack.
        const int w = 61;
        const int h = 31;
        // 3 * 61 + 128 = 311 bytes per row. The reference rows are cut back to 183 bytes below, so
        // the slack never reaches the comparison.
        const int stride = 3 * w + 128;
        std::vector<uint8_t> bgr(static_cast<size_t>(stride) * h);
        ffmpeg::SwsContextPtr scaler(
            sws_getContext(w, h, c.referenceFormat, w, h, AV_PIX_FMT_BGR24, 0, nullptr, nullptr, nullptr));
        ASSERT_NE(scaler, nullptr);
        const uint8_t* source[4] = {picture.plane(0).data->data(), picture.plane(1).data->data(),
                                    picture.plane(2).data->data(), nullptr};
        const int sourceStride[4] = {static_cast<int>(picture.plane(0).stride),
                                     static_cast<int>(picture.plane(1).stride),
                                     static_cast<int>(picture.plane(2).stride), 0};
        uint8_t* target[4] = {bgr.data(), nullptr, nullptr, nullptr};
        const int targetStride[4] = {stride, 0, 0, 0};
        sws_scale(scaler.get(), source, sourceStride, 0, h, target, targetStride);

        std::vector<uint8_t> expected = expectedHeaders(w, h);
        for (int row = 0; row < h; ++row)
            expected.insert(expected.end(), bgr.begin() + row * stride, bgr.begin() + row * stride + 3 * w);

        const std::string path = tarn::test::scratchDir("bitmap_dump") + "/decoded.bmp";
        ASSERT_TRUE(dumpFrameToBitmap(picture, path));
        EXPECT_EQ(tarn::test::readFile(path), expected);
    }
}

// Each failing call must leave no file behind: an empty frame, a luma plane of 4 bytes where 8 x 8
// needs 64, formats without planes, and a folder that does not exist.
TEST(BitmapDumpTest, UnusableFramesAndPathsFail)
{
    const std::string dir = tarn::test::scratchDir("bitmap_dump");
    const std::string path = dir + "/unusable.bmp";
    EXPECT_FALSE(dumpFrameToBitmap(DecodedFrame(), path));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    DecodedFrame::Planes tiny;
    tiny[0] = std::make_unique<Plane>(Buffer::allocate(4), 8);  // far too small for 8 x 8 luma
    tiny[1] = std::make_unique<Plane>(Buffer::allocate(16), 4);
    tiny[2] = std::make_unique<Plane>(Buffer::allocate(16), 4);
    EXPECT_FALSE(dumpFrameToBitmap(DecodedFrame(8, 8, PixelYUV420P, std::move(tiny)), path));
    EXPECT_FALSE(dumpFrameToBitmap(DecodedFrame(8, 8, PixelConvertedOnly36), path));
    EXPECT_FALSE(dumpFrameToBitmap(DecodedFrame(8, 8, PixelNV12), path));  // no planes allocated for NV12
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    EXPECT_FALSE(dumpFrameToBitmap(DecodedFrame(4, 4, PixelBGR24), dir + "/no/such/folder/x.bmp"));
    // Converting an empty frame yields an invalid frame rather than a BGR one.
    EXPECT_FALSE(convertDecodedFrame(DecodedFrame(), PixelBGR24).isValid());
}

}  // namespace
