#include <tarn/ffmpeg_module.h>

#include <string>
#include <vector>

#include <QByteArray>

#include <gtest/gtest.h>

#include <tarn/decoder.h>
#include <tarn/video_frame.h>

#include "common/frame_hashes.h"
#include "common/test_support.h"
#include "tools/sample-media/sample_media.h"

namespace {

using tarn::DecodeContext;
using tarn::FFmpegModule;
using tarn::VideoFrame;

QByteArray toByteArray(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::vector<QByteArray> packetsOf(const std::string& file)
{
    std::vector<QByteArray> packets;
    for (const std::vector<uint8_t>& packet : tarnsamples::readPackets(tarn::test::dataPath(file)).packets)
        packets.push_back(toByteArray(packet));
    return packets;
}

// Decodes every packet of a sample with one module; returns all frames.
std::vector<VideoFrame> decodeAll(int32_t selector, const std::vector<QByteArray>& packets)
{
    FFmpegModule module(DecodeContext{selector});
    std::vector<VideoFrame> frames;
    for (QByteArray packet : packets)
        module.decode(packet, frames);
    return frames;
}

TEST(FFmpegModuleDecode, SelectorTableDecodesEachSampleWithItsCodec)
{
    const struct {
        int32_t selector;
        const char* file;
        int width;
        int height;
    } cases[] = {
        {DecodeContext::H264, "h264_baseline_62x34.h264", 62, 34},
        {DecodeContext::HEVC, "h265_62x34.hevc", 62, 34},
        {DecodeContext::MJPEG, "mjpeg422_61x31.mjpeg", 61, 31},
        {DecodeContext::MPEG2, "mpeg2_61x31.m2v", 61, 31},
        {DecodeContext::MPEG4, "mpeg4_61x31.m4v", 61, 31},
        {DecodeContext::MXPEG, "mxpeg_61x31.mxg", 61, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<QByteArray> packets = packetsOf(c.file);
        ASSERT_FALSE(packets.empty());
        const std::vector<VideoFrame> frames = decodeAll(c.selector, packets);
        ASSERT_FALSE(frames.empty());
        for (const VideoFrame& frame : frames) {
            EXPECT_EQ(frame.width(), c.width);
            EXPECT_EQ(frame.height(), c.height);
            EXPECT_EQ(frame.pixelFormat(), VideoFrame::Format_YUV420P);
        }
        // The same bytes under the Motion JPEG selector give nothing (except for JPEG-based clips).
        if (c.selector != DecodeContext::MJPEG && c.selector != DecodeContext::MXPEG) {
            EXPECT_TRUE(decodeAll(DecodeContext::MJPEG, packets).empty());
        }
    }
    // JPEG 2000 has no sample clip: the selector at least opens FFmpeg's decoder.
    EXPECT_TRUE(FFmpegModule(DecodeContext{DecodeContext::JPEG2000}).isOpened());
}

TEST(FFmpegModuleDecode, UnknownSelectorsNeverDecode)
{
    const std::vector<QByteArray> packets = packetsOf("h264_baseline_62x34.h264");
    ASSERT_FALSE(packets.empty());
    for (int32_t selector : {0, 8, -1, 27}) {
        SCOPED_TRACE(selector);
        FFmpegModule module(DecodeContext{selector});
        EXPECT_FALSE(module.isOpened());
        QByteArray packet = packets[0];
        std::vector<VideoFrame> frames;
        EXPECT_FALSE(module.decode(packet, frames));
        EXPECT_TRUE(frames.empty());
        EXPECT_EQ(packet, packets[0]);  // returns before touching the array
    }
}

TEST(FFmpegModuleDecode, CallersArrayKeeps64ZeroBytesOfPadding)
{
    FFmpegModule module(DecodeContext{DecodeContext::H264});
    for (const QByteArray& original : {packetsOf("h264_baseline_62x34.h264").at(0), QByteArray(37, '\xff')}) {
        QByteArray data = original;
        std::vector<VideoFrame> frames;
        module.decode(data, frames);
        ASSERT_EQ(data.size(), original.size() + 64);
        EXPECT_EQ(data.left(original.size()), original);
        EXPECT_EQ(data.mid(original.size()), QByteArray(64, '\0'));
    }
}

TEST(FFmpegModuleDecode, PacketsThatCompleteNoFrame)
{
    // The B-frame clip's first unit is held back for reordering; garbage and an empty array decode to
    // nothing at all.
    const std::vector<QByteArray> cases = {packetsOf("h264_bframes_62x34.h264").at(0), QByteArray("not a picture"),
                                           QByteArray()};
    for (const QByteArray& original : cases) {
        FFmpegModule module(DecodeContext{DecodeContext::H264});
        QByteArray data = original;
        std::vector<VideoFrame> frames;
        EXPECT_FALSE(module.decode(data, frames));
        EXPECT_TRUE(frames.empty());
    }

    // The vector is appended to, not cleared: a frame already there keeps the result true.
    FFmpegModule module(DecodeContext{DecodeContext::H264});
    std::vector<VideoFrame> frames(1);
    QByteArray data("not a picture");
    EXPECT_TRUE(module.decode(data, frames));
    EXPECT_EQ(frames.size(), 1u);
}

TEST(FFmpegModuleDecode, FramesEqualTheDecodersOutput)
{
    for (const char* file : {"h264_baseline_62x34.h264", "h264_bframes_62x34.h264"}) {
        SCOPED_TRACE(file);
        const std::vector<QByteArray> packets = packetsOf(file);
        ASSERT_FALSE(packets.empty());

        FFmpegModule module(DecodeContext{DecodeContext::H264});
        Decoder decoder;
        ASSERT_TRUE(decoder.init('h', 0));
        std::vector<VideoFrame> fromModule;
        std::vector<VideoFrame> fromDecoder;
        for (const QByteArray& packet : packets) {
            QByteArray copy = packet;
            module.decode(copy, fromModule);
            std::vector<uint8_t> bytes(packet.begin(), packet.end());
            decoder.decode(bytes.data(), static_cast<int>(bytes.size()), fromDecoder);
        }
        ASSERT_FALSE(fromModule.empty());
        ASSERT_EQ(fromModule.size(), fromDecoder.size());
        for (size_t i = 0; i < fromModule.size(); ++i)
            EXPECT_EQ(tarn::test::planeHashes(fromModule[i]), tarn::test::planeHashes(fromDecoder[i])) << "frame " << i;
    }
}

}  // namespace
