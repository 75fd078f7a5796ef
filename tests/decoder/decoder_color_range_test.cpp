// Full-range pictures through Decoder: the samples stay as the decoder gives them (FFmpeg's yuvj420p
// framemd5), the frame says Full, and every picture the library renders from it equals FFmpeg's own RGB
// rendering of the stream within 2 levels. Studio-range streams keep reporting Studio and render as before.
//
// Samples: a cut of a public Motion JPEG file (tests/data/README.md) and full-range H.264 and H.265 made
// here with FFmpeg; the committed studio-range H.264 sample.

#include <tarn/decoder.h>
#include <tarn/ffmpeg_module.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/ffmpeg_reference.h"
#include "common/frame_hashes.h"
#include "common/test_support.h"
#include "sample-media/sample_media.h"

namespace {

using tarn::ColorRange;
using tarn::VideoFrame;

// Streams made once per test process, in its scratch folder.
std::string madeStream(const std::string& name, const std::string& encoder)
{
    const std::string folder = tarn::test::processScratchRoot();
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/" + name;
    if (!QFileInfo::exists(QString::fromStdString(path)) &&
        !tarn::test::runFfmpeg("-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 6 " + encoder +
                               " -color_range pc -pix_fmt yuv420p '" + path + "'"))
        return std::string();
    return path;
}

struct Sample {
    const char* name;
    unsigned char letter;
    ColorRange range;  ///< what the stream says
    std::string (*path)();
};

const Sample kSamples[] = {
    {"mjpeg_cars", 'j', ColorRange::Full, [] { return tarn::test::dataPath("mjpeg_cars_320x240_3f.mjpeg"); }},
    {"h264_fullrange", 'h', ColorRange::Full,
     [] {
         return madeStream("fullrange.h264", "-c:v libx264 -x264-params fullrange=on:bframes=2:threads=1");
     }},
    {"hevc_fullrange", 'f', ColorRange::Full,
     [] {
         return madeStream("fullrange.hevc", "-c:v libx265 -x265-params "
                                             "range=full:bframes=2:pools=none:frame-threads=1:log-level=error");
     }},
    {"h264_studio", 'h', ColorRange::Studio, [] { return tarn::test::dataPath("h264_baseline_62x34.h264"); }},
};

// Every unit as a host hands it to Decoder, then what the decoder still holds.
std::vector<VideoFrame> decodeFile(const std::string& path, unsigned char letter)
{
    const tarnsamples::MediaPackets media = tarnsamples::readPackets(path);
    std::vector<VideoFrame> frames;
    Decoder decoder(letter, 0);
    for (const auto& packet : media.packets) {
        std::vector<uint8_t> payload = tarnsamples::decoderPayload(media.kind, packet);
        decoder.decode(payload.data(), int(payload.size()), frames, false);
    }
    decoder.flush(frames);
    return frames;
}

// The same between two images of one size.
int largestDifference(const QImage& image, const QImage& other)
{
    const QImage packed = other.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < packed.height(); ++y)
        rgb.insert(rgb.end(), packed.constScanLine(y), packed.constScanLine(y) + 3 * packed.width());
    return packed.size() == image.size() ? tarn::test::largestRgbDifference(image, rgb.data()) : 256;
}

QImage rendered(const VideoFrame& frame)
{
    return frame.convertToQImage(VideoFrame::Format_Invalid, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0);
}

class ColorRangeSample : public ::testing::TestWithParam<Sample> {};

TEST_P(ColorRangeSample, SamplesAsDecodedRangeReportedAndRenderingsLikeFfmpeg)
{
    const Sample& sample = GetParam();
    const std::string path = sample.path();
    ASSERT_FALSE(path.empty());
    const std::vector<VideoFrame> frames = decodeFile(path, sample.letter);
    const bool full = sample.range == ColorRange::Full;
    const std::vector<std::string> planes = tarn::test::ffmpegFrameMd5(path, full ? "yuvj420p" : "yuv420p");
    const std::vector<uint8_t> rgb = tarn::test::ffmpegRawVideo(path, "rgb24");
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.size(), planes.size());
    const size_t pictureBytes = static_cast<size_t>(frames[0].width()) * frames[0].height() * 3;
    ASSERT_EQ(rgb.size(), pictureBytes * frames.size());

    const std::string folder = tarn::test::scratchDir("color_range");
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const VideoFrame& frame = frames[i];
        EXPECT_EQ(frame.colorRange(), sample.range);
        EXPECT_EQ(frame.pixelFormat(), VideoFrame::Format_YUV420P);
        EXPECT_EQ(tarn::test::framemd5Of(frame), planes[i]);  // unchanged samples
        const uint8_t* expected = rgb.data() + i * pictureBytes;

        EXPECT_LE(tarn::test::largestRgbDifference(rendered(frame), expected), 2) << "convertToQImage";
        const QString file = QString::fromStdString(folder + "/frame" + std::to_string(i) + ".png");
        frame.save(file);
        const QImage saved(file);
        ASSERT_FALSE(saved.isNull());
        EXPECT_LE(tarn::test::largestRgbDifference(saved, expected), 2) << "save";

        // The same samples read as studio range: how far off the picture was before the frame said its
        // range (the check above would see it).
        if (full) {
            VideoFrame misread = frame.clone(tarn::BufferProperties(32));
            misread.setColorRange(ColorRange::Studio);
            EXPECT_GT(tarn::test::largestRgbDifference(rendered(misread), expected), 10);
        }
    }
}

// FFmpegModule and Decoder agree about a picture: the same samples, the same range, the same rendering.
TEST_P(ColorRangeSample, FfmpegModuleGivesThePictureDecoderGives)
{
    const Sample& sample = GetParam();
    const std::string path = sample.path();
    ASSERT_FALSE(path.empty());
    const std::vector<VideoFrame> frames = decodeFile(path, sample.letter);

    const tarnsamples::MediaPackets media = tarnsamples::readPackets(path);
    const int32_t selector = sample.letter == 'j'   ? tarn::DecodeContext::MJPEG
                             : sample.letter == 'f' ? tarn::DecodeContext::HEVC
                                                    : tarn::DecodeContext::H264;
    tarn::FFmpegModule module(tarn::DecodeContext{selector});
    std::vector<VideoFrame> moduleFrames;
    for (const auto& packet : media.packets) {
        // Annex B units as they are: the module puts nothing in front of them.
        QByteArray bytes(reinterpret_cast<const char*>(packet.data()), int(packet.size()));
        module.decode(bytes, moduleFrames);
    }
    // The module never drains its decoder: a prefix of the pictures.
    ASSERT_FALSE(moduleFrames.empty());
    ASSERT_LE(moduleFrames.size(), frames.size());
    for (size_t i = 0; i < moduleFrames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moduleFrames[i].colorRange(), sample.range);
        EXPECT_EQ(tarn::test::framemd5Of(moduleFrames[i]), tarn::test::framemd5Of(frames[i]));
        EXPECT_EQ(largestDifference(rendered(moduleFrames[i]), rendered(frames[i])), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FullAndStudioRange, ColorRangeSample, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

}  // namespace
