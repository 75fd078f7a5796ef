#include <tarn/ffmpeg_module.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>

#include <gtest/gtest.h>

#include <tarn/decoder.h>
#include <tarn/video_frame.h>

#include "common/ffmpeg_reference.h"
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

// Every selector through the module, pictures compared with FFmpeg's own decode of the file converted
// to planar 4:2:0 the way the module converts (the scaler's bilinear filter). Full-range JPEG pictures
// keep their samples (FFmpeg's yuvj420p) and say so, as Decoder's do. The module never drains its
// decoder, so a clip with B-frames gives a prefix of FFmpeg's list.
TEST(FFmpegModuleDecode, EverySelectorDecodesItsCodecLikeFfmpeg)
{
    using tarn::ColorRange;
    const struct {
        int32_t selector;
        const char* file;
        int width;
        int height;
        ColorRange range;
    } cases[] = {
        {DecodeContext::H264, "h264_baseline_62x34.h264", 62, 34, ColorRange::Studio},
        {DecodeContext::H264, "h264_bframes_62x34.h264", 62, 34, ColorRange::Studio},
        {DecodeContext::HEVC, "h265_62x34.hevc", 62, 34, ColorRange::Studio},
        {DecodeContext::MJPEG, "mjpeg420_61x31.mjpeg", 61, 31, ColorRange::Full},
        {DecodeContext::MJPEG, "mjpeg422_61x31.mjpeg", 61, 31, ColorRange::Full},
        {DecodeContext::MPEG2, "mpeg2_61x31.m2v", 61, 31, ColorRange::Studio},
        {DecodeContext::MPEG4, "mpeg4_61x31.m4v", 61, 31, ColorRange::Studio},
        {DecodeContext::MXPEG, "mxpeg_61x31.mxg", 61, 31, ColorRange::Full},
        {DecodeContext::JPEG2000, "jpeg2000/yuv420_641x481.j2k", 641, 481, ColorRange::Studio},
        {DecodeContext::JPEG2000, "jpeg2000/yuv444_61x31.jp2", 61, 31, ColorRange::Studio},
        {DecodeContext::JPEG2000, "jpeg2000/yuv422_61x31.jp2", 61, 31, ColorRange::Studio},
        {DecodeContext::JPEG2000, "jpeg2000/rgb24_61x31.jp2", 61, 31, ColorRange::Studio},
        {DecodeContext::JPEG2000, "jpeg2000/gray16_61x31.jp2", 61, 31, ColorRange::Studio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = tarn::test::dataPath(c.file);
        const std::vector<QByteArray> packets = packetsOf(c.file);
        ASSERT_FALSE(packets.empty());
        const std::vector<VideoFrame> frames = decodeAll(c.selector, packets);
        ASSERT_FALSE(frames.empty());
        const bool full = c.range == ColorRange::Full;
        const std::vector<std::string> reference =
            tarn::test::ffmpegFrameMd5(path, full ? "yuvj420p" : "yuv420p", "bilinear");
        ASSERT_FALSE(reference.empty());
        // FFmpeg's MxPEG clip demuxer stops after the first 3 of this clip's 8 pictures: those are compared.
        if (c.selector != DecodeContext::MXPEG) {
            ASSERT_LE(frames.size(), reference.size());
        }
        for (size_t i = 0; i < std::min(frames.size(), reference.size()); ++i) {
            EXPECT_EQ(frames[i].width(), c.width);
            EXPECT_EQ(frames[i].height(), c.height);
            EXPECT_EQ(frames[i].pixelFormat(), VideoFrame::Format_YUV420P);
            EXPECT_EQ(frames[i].colorRange(), c.range);
            EXPECT_EQ(tarn::test::framemd5Of(frames[i]), reference[i]) << "frame " << i;
        }
        // The same bytes under the Motion JPEG selector give nothing (except for JPEG-based clips).
        if (c.selector != DecodeContext::MJPEG && c.selector != DecodeContext::MXPEG) {
            EXPECT_TRUE(decodeAll(DecodeContext::MJPEG, packets).empty());
        }
    }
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
