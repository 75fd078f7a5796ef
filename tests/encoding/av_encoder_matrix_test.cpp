// AVEncoder writing real files of every container and codec pair we support, read back through
// libavformat/libavcodec: streams, codecs, sizes, frame counts after the drain, durations, audio format,
// and the pictures themselves.

#include <gtest/gtest.h>

#include <cmath>

#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
#include "encoding_test_support.h"
#include "media_reader.h"

namespace tarn::test {
namespace {

int codecId(const char* name)
{
    if (std::string(name) == "none")
        return 0;
    if (std::string(name) == "auto")
        return AV_CODEC_ID_PROBE;
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    return codec ? codec->id : -1;
}

struct MatrixCase {
    const char* file;
    const char* video;
    const char* audio;
    const char* demuxer;
    AVCodecID expectedVideo;
    AVCodecID expectedAudio;
    int expectedRate;
    double minPsnr;  ///< 99: raw video must come back exactly
};

void PrintTo(const MatrixCase& matrixCase, std::ostream* out)
{
    *out << matrixCase.file;
}

class AVEncoderMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(AVEncoderMatrix, FileReadsBackAsWritten)
{
    const MatrixCase& entry = GetParam();
    // One folder per case: ctest runs the cases in parallel, and each scratch folder starts empty.
    std::string folder = std::string("matrix_") + entry.file;
    for (char& character : folder) {
        if (character == '.')
            character = '_';
    }
    const std::string path = scratchDir(folder) + "/" + entry.file;
    EncodeParameters params;
    params.videoCodecId = codecId(entry.video);
    params.audioCodecId = codecId(entry.audio);
    ASSERT_GE(params.videoCodecId, 0);
    ASSERT_GE(params.audioCodecId, 0);
    params.targetWidth = 64;
    params.targetHeight = 48;
    const int pictures = 25;  // one second at 25 fps

    LogCapture log;
    testing::internal::CaptureStdout();
    const std::vector<YuvPicture> sent = writeTestFile(path, params, pictures);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<int>(sent.size()), pictures);

    const MediaReport report = readMedia(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.formatName.find(entry.demuxer), 0u) << report.formatName;
    const bool wantAudio = entry.expectedAudio != AV_CODEC_ID_NONE;
    ASSERT_EQ(report.streams.size(), wantAudio ? 2u : 1u);

    const StreamReport* video = report.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, entry.expectedVideo);
    EXPECT_EQ(video->width, 64);
    EXPECT_EQ(video->height, 48);
    EXPECT_EQ(video->packets, pictures) << "every picture, including those the encoder held at close";
    // MPEG program streams stamp only some PES packets, so their packets cannot give the duration.
    if (report.formatName != "mpeg") {
        EXPECT_NEAR(video->seconds(), 1.0, 0.041);
    }

    if (wantAudio) {
        const StreamReport* audio = report.first(AVMEDIA_TYPE_AUDIO);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->codec, entry.expectedAudio);
        EXPECT_EQ(audio->sampleRate, entry.expectedRate);
        EXPECT_EQ(audio->channels, 2);
        int channels = 0;
        int rate = 0;
        const std::vector<float> samples = decodeAudio(path, channels, rate);
        ASSERT_EQ(channels, 2);
        // Audio follows the pictures frame by frame: it ends at most one encoder frame (10000 samples
        // for PCM) plus the codec's priming after the video.
        const double audioSeconds = static_cast<double>(samples.size()) / channels / rate;
        EXPECT_GE(audioSeconds, 0.95);
        EXPECT_LE(audioSeconds, 1.0 + 10000.0 / rate + 0.05);
    }

    const std::vector<Picture> decoded = decodeVideo(path);
    ASSERT_EQ(static_cast<int>(decoded.size()), pictures);
    for (int index = 0; index < pictures; ++index) {
        const double quality = psnr(sent[index].y, decoded[index].y);
        if (entry.minPsnr >= 99) {
            EXPECT_EQ(sent[index].y, decoded[index].y) << index;
            EXPECT_EQ(sent[index].u, decoded[index].u) << index;
            EXPECT_EQ(sent[index].v, decoded[index].v) << index;
        } else {
            EXPECT_GE(quality, entry.minPsnr) << "picture " << index;
        }
    }

    if (std::string(entry.file).find(".xyz") != std::string::npos)
        EXPECT_TRUE(log.contains(tlog::LL_error, "Could not deduce output format from file extension: using MPEG.\n"));
    else
        EXPECT_TRUE(log.messages(tlog::LL_error).empty());
    const std::vector<std::string> debug = log.messages(tlog::LL_debug);
    ASSERT_GE(debug.size(), 2u);
    EXPECT_EQ(debug[0], "vcid=" + std::to_string(params.videoCodecId));
    EXPECT_EQ(debug[1], "acid=" + std::to_string(params.audioCodecId));
}

INSTANTIATE_TEST_SUITE_P(
    Containers, AVEncoderMatrix,
    testing::Values(MatrixCase{"mpeg4_aac.mp4", "mpeg4", "aac", "mov", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 44100, 30},
                    MatrixCase{"x264_aac.mp4", "libx264", "aac", "mov", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100, 30},
                    MatrixCase{"x264_aac.mkv", "libx264", "aac", "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100, 30},
                    MatrixCase{"x264_opus.mkv", "libx264", "libopus", "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_OPUS, 48000, 30},
                    MatrixCase{"mpeg4_mp2.avi", "mpeg4", "mp2", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP2, 44100, 30},
                    MatrixCase{"mjpeg_pcm.avi", "mjpeg", "pcm_s16le", "avi", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE, 44100, 30},
                    MatrixCase{"raw.avi", "rawvideo", "none", "avi", AV_CODEC_ID_RAWVIDEO, AV_CODEC_ID_NONE, 0, 99},
                    MatrixCase{"default.avi", "auto", "none", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_NONE, 0, 30},
                    MatrixCase{"unknown.xyz", "auto", "auto", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 44100, 30}),
    [](const testing::TestParamInfo<MatrixCase>& info) {
        std::string name = info.param.file;
        for (char& character : name) {
            if (!std::isalnum(static_cast<unsigned char>(character)))
                character = '_';
        }
        return name;
    });

}  // namespace
}  // namespace tarn::test
