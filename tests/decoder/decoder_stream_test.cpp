// End to end: streams of every FFmpeg codec kind through Decoder, compared with FFmpeg's own decoding
// (framemd5) and with the back end used directly.

#include <tarn/decoder.h>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "codecs/backends/codec_decoder.h"
#include "common/test_support.h"
#include "sample_streams.h"

namespace {

using tarn::VideoFrame;

// MD5 of Y, then U, then V, rows packed without padding (FFmpeg's framemd5 of planar 4:2:0).
std::string planesMd5(const VideoFrame& frame)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!frame.map())
        return "unmappable";
    for (int row = 0; row < frame.heightY(); ++row)
        hash.addData(reinterpret_cast<const char*>(frame.lineY(row)), frame.widthY());
    for (int row = 0; row < frame.heightU(); ++row)
        hash.addData(reinterpret_cast<const char*>(frame.lineU(row)), frame.widthU());
    for (int row = 0; row < frame.heightV(); ++row)
        hash.addData(reinterpret_cast<const char*>(frame.lineV(row)), frame.widthV());
    frame.unmap();
    return hash.result().toHex().toStdString();
}

std::string planesMd5(const tarncodecs::DecodedFrame& decoded)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    const int w = int(decoded.width()), h = int(decoded.height());
    const int sizes[3][2] = {{w, h}, {(w + 1) / 2, (h + 1) / 2}, {(w + 1) / 2, (h + 1) / 2}};
    for (int p = 0; p < 3; ++p) {
        const auto& plane = decoded.plane(p);
        for (int row = 0; row < sizes[p][1]; ++row)
            hash.addData(reinterpret_cast<const char*>(plane.data->data() + row * plane.stride), sizes[p][0]);
    }
    return hash.result().toHex().toStdString();
}

struct StreamCase {
    const char* name;
    unsigned char letter;
    const char* file;
    const char* arguments;
    const char* md5PixelFormat;  // the layout FFmpeg's framemd5 must use to see the same bytes
    int width, height;
};

const StreamCase kStreams[] = {
    {"h264", 'h', "clip.h264",
     "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 12 -c:v libx264 -bf 2 -g 6 -pix_fmt yuv420p", "yuv420p",
     64, 48},
    {"hevc", 'f', "clip.hevc",
     "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 8 -c:v libx265 -x265-params log-level=none:bframes=2 "
     "-pix_fmt yuv420p",
     "yuv420p", 64, 48},
    {"mpeg2", 'M', "clip.m2v", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v mpeg2video -bf 2 -g 5",
     "yuv420p", 64, 48},
    {"mpeg4", 'm', "clip.m4v", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v mpeg4 -bf 1 -g 5 -f m4v",
     "yuv420p", 64, 48},
    {"mjpeg_odd", 'j', "clip.mjpeg",
     "-f lavfi -i testsrc=size=61x31:rate=25 -frames:v 4 -c:v mjpeg -pix_fmt yuvj420p -f mjpeg", "yuvj420p", 61, 31},
};

class DecoderStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DecoderStream, FramesMatchFfmpegAndTheBackEnd)
{
    const StreamCase& c = GetParam();
    const std::string dir = tarn::test::scratchDir(std::string("decoder_stream_") + c.name);
    const std::string path = tarn::test::makeStream(dir, c.file, c.arguments);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the sample";
    tarn::test::Packets packets = tarn::test::readVideoPackets(path);
    ASSERT_FALSE(packets.empty());
    const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path, c.md5PixelFormat);
    ASSERT_FALSE(reference.empty());

    Decoder decoder;
    ASSERT_TRUE(decoder.init(c.letter, 0));
    std::vector<VideoFrame> frames;
    for (auto& packet : packets)
        decoder.decode(packet.data(), int(packet.size()), frames, false);
    decoder.flush(frames);

    // The back end alone, fed the same units (H.265 with the start code the front end adds).
    auto backend = tarncodecs::createCodecDecoder(tarncodecs::codecKindOfLetter(c.letter), false);
    std::vector<std::string> backendMd5;
    auto collect = [&](tarncodecs::_private::DecodedFrames decoded) {
        for (auto& d : decoded)
            backendMd5.push_back(planesMd5(*d));
    };
    for (auto& packet : packets) {
        std::vector<uint8_t> unit = packet;
        if (c.letter == 'f')
            unit.insert(unit.begin(), {0, 0, 0, 1});
        collect(backend->decode(std::make_unique<tarncodecs::EncodedFrame>(
            tarncodecs::Buffer::copyOf(unit.data(), uint32_t(unit.size())), backend->kind())));
    }
    collect(backend->flush());

    ASSERT_EQ(frames.size(), reference.size());
    ASSERT_EQ(frames.size(), backendMd5.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const VideoFrame& frame = frames[i];
        EXPECT_EQ(frame.pixelFormat(), VideoFrame::Format_YUV420P);
        EXPECT_TRUE(frame.areSeparatePlanes());
        EXPECT_EQ(QSize(frame.widthY(), frame.heightY()), QSize(c.width, c.height));
        EXPECT_EQ(QSize(frame.widthU(), frame.heightU()), QSize((c.width + 1) / 2, (c.height + 1) / 2));
        EXPECT_EQ(QSize(frame.widthV(), frame.heightV()), QSize((c.width + 1) / 2, (c.height + 1) / 2));
        EXPECT_GT(frame.decodingDurationNanoSecs(), 0);
        const std::string md5 = planesMd5(frame);
        EXPECT_EQ(md5, reference[i]) << "frame " << i;
        EXPECT_EQ(md5, backendMd5[i]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFfmpegKind, DecoderStream, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// B-frames hold the last pictures back until the end of input is announced; flush returns them and the
// decoder then takes a new stream.
TEST(DecoderFlush, ReturnsTheHeldTailAndDecodingGoesOn)
{
    const std::string dir = tarn::test::scratchDir("decoder_flush");
    const std::string path = tarn::test::makeStream(
        dir, "clip.h264", "-f lavfi -i testsrc2=size=32x32:rate=25 -frames:v 9 -c:v libx264 -bf 3 -g 9 -pix_fmt yuv420p");
    ASSERT_FALSE(path.empty());
    tarn::test::Packets packets = tarn::test::readVideoPackets(path);
    ASSERT_FALSE(packets.empty());

    Decoder decoder('h', 0);
    for (int round = 0; round < 2; ++round) {
        std::vector<VideoFrame> frames;
        for (auto& packet : packets)
            decoder.decode(packet.data(), int(packet.size()), frames, false);
        const size_t beforeFlush = frames.size();
        EXPECT_LT(beforeFlush, 9u) << "round " << round;
        EXPECT_TRUE(decoder.flush(frames));
        EXPECT_EQ(frames.size(), 9u) << "round " << round;
        EXPECT_FALSE(decoder.flush(frames));  // nothing left
    }
}

// A copy continues the stream of the decoder it was copied from.
TEST(DecoderCopies, ShareStreamState)
{
    const std::string dir = tarn::test::scratchDir("decoder_copies");
    const std::string path = tarn::test::makeStream(
        dir, "clip.h264", "-f lavfi -i testsrc2=size=32x32:rate=25 -frames:v 8 -c:v libx264 -bf 0 -g 8 -pix_fmt yuv420p");
    ASSERT_FALSE(path.empty());
    tarn::test::Packets packets = tarn::test::readVideoPackets(path);
    const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path);

    Decoder original('h', 0);
    Decoder copy(original);
    Decoder assigned;
    assigned = original;
    Decoder* turns[] = {&original, &copy, &assigned};
    std::vector<VideoFrame> frames;
    for (size_t i = 0; i < packets.size(); ++i)
        turns[i % 3]->decode(packets[i].data(), int(packets[i].size()), frames, false);
    copy.flush(frames);
    ASSERT_EQ(frames.size(), reference.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(planesMd5(frames[i]), reference[i]) << i;  // P-frames decode only on the shared state
}

// Frames made by a decoder outlive it and their source handle.
TEST(DecoderFrames, OutliveTheDecoder)
{
    const std::string dir = tarn::test::scratchDir("decoder_outlive");
    const std::string path = tarn::test::makeStream(
        dir, "clip.mjpeg", "-f lavfi -i testsrc=size=33x17:rate=25 -frames:v 1 -c:v mjpeg -pix_fmt yuvj420p -f mjpeg");
    ASSERT_FALSE(path.empty());
    tarn::test::Packets packets = tarn::test::readVideoPackets(path);
    ASSERT_EQ(packets.size(), 1u);
    const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path, "yuvj420p");

    std::unique_ptr<tarn::VideoFrameQt> copy;
    {
        Decoder decoder('j', 0);
        std::vector<VideoFrame> frames;
        ASSERT_TRUE(decoder.decode(packets[0].data(), int(packets[0].size()), frames, true));
        copy = std::make_unique<tarn::VideoFrameQt>(*frames[0].impl());
    }
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(planesMd5(VideoFrame::fromImplementation(std::move(*copy))), reference[0]);
}

}  // namespace
