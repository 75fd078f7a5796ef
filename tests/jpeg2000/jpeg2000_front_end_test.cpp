// JPEG 2000 images of type 'r' through the Decoder front end: one 4:2:2 VideoFrame per image, with the
// pictures of an independent decode.

#include <gtest/gtest.h>

#include <tarn/decoder.h>
#include <tarn/video_frame.h>

#include "common/test_support.h"
#include "jpeg2000/reference_decode.h"

namespace {

using tarn::VideoFrame;

// Copies only the first width bytes of each row, so the result is a packed width x height plane
// like the reference planes, whatever the frame's line spacing. The frame must already be mapped,
// as it is before each call below.
std::vector<uint8_t> planeBytes(const VideoFrame& frame, int plane)
{
    const int width[3] = {frame.widthY(), frame.widthU(), frame.widthV()};
    const int height[3] = {frame.heightY(), frame.heightU(), frame.heightV()};
    std::vector<uint8_t> bytes;
    for (int row = 0; row < height[plane]; ++row) {
        const uchar* line = plane == 0 ? frame.lineY(row) : plane == 1 ? frame.lineU(row) : frame.lineV(row);
        bytes.insert(bytes.end(), line, line + width[plane]);
    }
    return bytes;
}

TEST(Jpeg2000FrontEnd, TypeRImageBecomesOne422VideoFrame)
{
    const std::string path = tarn::test::dataPath("jpeg2000/yuv420_641x481.j2k");
    auto data = tarn::test::readFile(path);
    const auto reference = tarn::test::referenceDecode(path, 0);
    // The reference rounds each side up to even, so 641 x 481 becomes 642 x 482.
    ASSERT_EQ(reference.width, 642u);

    Decoder decoder;
    ASSERT_TRUE(decoder.init('r', 0));
    EXPECT_EQ(decoder.getFormat(), 'r');
    std::vector<VideoFrame> frames;
    ASSERT_TRUE(decoder.decode(data.data(), int(data.size()), frames));
    ASSERT_EQ(frames.size(), 1u);
    const VideoFrame& frame = frames[0];
    EXPECT_EQ(frame.pixelFormat(), VideoFrame::Format_YUV422P);
    EXPECT_TRUE(frame.areSeparatePlanes());
    EXPECT_EQ(QSize(frame.widthY(), frame.heightY()), QSize(642, 482));
    // In 4:2:2 the chroma planes are half the luma width (642 / 2 = 321) at the full height.
    EXPECT_EQ(QSize(frame.widthU(), frame.heightU()), QSize(321, 482));
    EXPECT_EQ(QSize(frame.widthV(), frame.heightV()), QSize(321, 482));
    EXPECT_GT(frame.decodingDurationNanoSecs(), 0);

    ASSERT_TRUE(frame.map());
    const std::vector<uint8_t>* expected[3] = {&reference.y, &reference.u, &reference.v};
    for (int i = 0; i < 3; ++i) {
        const auto bytes = planeBytes(frame, i);
        ASSERT_EQ(bytes.size(), expected[i]->size()) << "plane " << i;
        // A PSNR floor of 40 dB is used rather than exact equality, because the reference converts
        // in floating point.
        EXPECT_GE(tarn::test::psnr(bytes.data(), expected[i]->data(), bytes.size()), 40.0) << "plane " << i;
    }
    frame.unmap();
}

TEST(Jpeg2000FrontEnd, RejectedImageGivesNoFrameAndTheNextOneDecodes)
{
    auto good = tarn::test::readFile(tarn::test::dataPath("jpeg2000/rgb24_61x31.jp2"));
    // Only the first half of a valid file is kept, so this decode has to fail.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    Decoder decoder('r', 0);
    std::vector<VideoFrame> frames;
    EXPECT_FALSE(decoder.decode(cut.data(), int(cut.size()), frames));
    // A failed decode leaves the output vector empty.
    EXPECT_TRUE(frames.empty());
    // The same decoder must still decode a whole image after the failure.
    EXPECT_TRUE(decoder.decode(good.data(), int(good.size()), frames));
    ASSERT_EQ(frames.size(), 1u);
    // The 61 x 31 source is rounded up to even sides.
    EXPECT_EQ(QSize(frames[0].widthY(), frames[0].heightY()), QSize(62, 32));
}

}  // namespace
