// End to end: the committed sample of every FFmpeg codec kind through Decoder, compared with the back end
// used directly and, where FFmpeg can be asked for the same bytes, with FFmpeg's own framemd5.

#include <tarn/decoder.h>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "codecs/backends/codec_decoder.h"
#include "common/test_support.h"
#include "common/ffmpeg_reference.h"
#include "sample-media/sample_media.h"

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

// Each unit as a host hands it to Decoder (H.265 without the start code that Decoder puts in front).
std::vector<VideoFrame> decodeAll(Decoder& decoder, tarncodecs::CodecKind kind,
                                  const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<VideoFrame> frames;
    for (const auto& packet : packets) {
        std::vector<uint8_t> payload = tarnsamples::decoderPayload(kind, packet);
        decoder.decode(payload.data(), int(payload.size()), frames, false);
    }
    decoder.flush(frames);
    return frames;
}

class DecoderSample : public ::testing::TestWithParam<tarnsamples::SampleMedia> {};

TEST_P(DecoderSample, FramesMatchTheBackEndAndFfmpeg)
{
    const tarnsamples::SampleMedia& sample = GetParam();
    const std::string path = tarn::test::dataPath(sample.file);
    tarnsamples::MediaPackets media = tarnsamples::readPackets(path);
    ASSERT_FALSE(media.packets.empty());

    Decoder decoder;
    ASSERT_TRUE(decoder.init(static_cast<unsigned char>(sample.letter), 0));
    const std::vector<VideoFrame> frames = decodeAll(decoder, sample.kind, media.packets);

    // The back end alone, fed the Annex B units as they are: the front end's start code in front of an
    // H.265 payload must give the back end exactly these bytes.
    auto backend = tarncodecs::createCodecDecoder(sample.kind, false);
    std::vector<std::string> backendMd5;
    auto collect = [&](tarncodecs::_private::DecodedFrames decoded) {
        for (auto& d : decoded)
            backendMd5.push_back(planesMd5(*d));
    };
    for (const auto& unit : media.packets) {
        collect(backend->decode(std::make_unique<tarncodecs::EncodedFrame>(
            tarncodecs::Buffer::copyOf(unit.data(), uint32_t(unit.size())), backend->kind())));
    }
    collect(backend->flush());

    ASSERT_EQ(int(frames.size()), sample.frames);
    ASSERT_EQ(frames.size(), backendMd5.size());
    const int w = int(sample.width), h = int(sample.height);
    for (size_t i = 0; i < frames.size(); ++i) {
        const VideoFrame& frame = frames[i];
        EXPECT_EQ(frame.pixelFormat(), VideoFrame::Format_YUV420P);
        EXPECT_TRUE(frame.areSeparatePlanes());
        EXPECT_EQ(QSize(frame.widthY(), frame.heightY()), QSize(w, h));
        EXPECT_EQ(QSize(frame.widthU(), frame.heightU()), QSize((w + 1) / 2, (h + 1) / 2));
        EXPECT_EQ(QSize(frame.widthV(), frame.heightV()), QSize((w + 1) / 2, (h + 1) / 2));
        EXPECT_GT(frame.decodingDurationNanoSecs(), 0);
        EXPECT_EQ(planesMd5(frame), backendMd5[i]) << "frame " << i;
    }

    const std::string format = tarn::test::framemd5PixelFormat(sample.file);
    if (format.empty())
        return;
    const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path, format);
    ASSERT_EQ(reference.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(planesMd5(frames[i]), reference[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(EveryCommittedSample, DecoderSample, ::testing::ValuesIn(tarnsamples::sampleMedia()),
                         [](const ::testing::TestParamInfo<tarnsamples::SampleMedia>& info) {
                             std::string name = info.param.file.substr(0, info.param.file.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// B-frames hold the last pictures back until the end of input is announced; flush returns them and the
// decoder then takes the stream again from its start.
TEST(DecoderFlush, ReturnsTheHeldTailAndDecodingGoesOn)
{
    tarnsamples::MediaPackets media = tarnsamples::readPackets(tarn::test::dataPath("h264_bframes_62x34.h264"));
    ASSERT_EQ(media.packets.size(), 10u);
    Decoder decoder('h', 0);
    for (int round = 0; round < 2; ++round) {
        std::vector<VideoFrame> frames;
        for (auto& packet : media.packets)
            decoder.decode(packet.data(), int(packet.size()), frames, false);
        EXPECT_LT(frames.size(), 10u) << "round " << round;
        EXPECT_TRUE(decoder.flush(frames));
        EXPECT_EQ(frames.size(), 10u) << "round " << round;
        EXPECT_FALSE(decoder.flush(frames));  // nothing left
    }
}

// A copy continues the stream of the decoder it was copied from: decoding in turns on three decoders that
// share one codec gives exactly the frames of one decoder.
TEST(DecoderCopies, ShareStreamState)
{
    tarnsamples::MediaPackets media = tarnsamples::readPackets(tarn::test::dataPath("h264_baseline_62x34.h264"));
    ASSERT_FALSE(media.packets.empty());
    Decoder single('h', 0);
    const std::vector<VideoFrame> expected = decodeAll(single, tarncodecs::H264, media.packets);

    Decoder original('h', 0);
    Decoder copy(original);
    Decoder assigned;
    assigned = original;
    Decoder* turns[] = {&original, &copy, &assigned};
    std::vector<VideoFrame> frames;
    for (size_t i = 0; i < media.packets.size(); ++i)
        turns[i % 3]->decode(media.packets[i].data(), int(media.packets[i].size()), frames, false);
    copy.flush(frames);
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(planesMd5(frames[i]), planesMd5(expected[i])) << i;
}

// Frames made by a decoder, and copies of their implementation, outlive the decoder and the handle.
TEST(DecoderFrames, OutliveTheDecoder)
{
    tarnsamples::MediaPackets media = tarnsamples::readPackets(tarn::test::dataPath("mjpeg420_61x31.mjpeg"));
    ASSERT_FALSE(media.packets.empty());
    std::string expected;
    std::unique_ptr<tarn::VideoFrameQt> copy;
    {
        Decoder decoder('j', 0);
        std::vector<VideoFrame> frames;
        ASSERT_TRUE(decoder.decode(media.packets[0].data(), int(media.packets[0].size()), frames, true));
        expected = planesMd5(frames[0]);
        copy = std::make_unique<tarn::VideoFrameQt>(*frames[0].impl());
    }
    EXPECT_EQ(planesMd5(VideoFrame::fromImplementation(std::move(*copy))), expected);
}

}  // namespace
