// AVEncoder writing real files of the common containers with their usual codecs (PCM included), read back
// through libavformat/libavcodec: streams, codecs, sizes, every picture after the drain, rising time
// stamps, audio and video lasting as long as each other (within one audio frame), audio format, and the
// pictures themselves.

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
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
    double primingSeconds = 0;  ///< what the codec adds around the input (AAC priming without an edit list, padding)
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
    WrittenAudio written;
    const std::vector<YuvPicture> sent = writeTestFile(path, params, pictures, true, &written);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(static_cast<int>(sent.size()), pictures);
    EXPECT_EQ(written.closeStatus, 0);

    FFmpegLogCapture ffmpegLog;
    const MediaReport report = readMedia(path);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.formatName.find(entry.demuxer), 0u) << report.formatName;
    const bool wantAudio = entry.expectedAudio != AV_CODEC_ID_NONE;
    ASSERT_EQ(report.streams.size(), wantAudio ? 2u : 1u);

    // Decode times rise in every stream; presentation times too where the stream has no reordering.
    for (const StreamReport& stream : report.streams) {
        int64_t last = INT64_MIN;
        for (const int64_t dts : stream.packetDts) {
            if (dts == AV_NOPTS_VALUE)
                continue;
            EXPECT_GT(dts, last) << av_get_media_type_string(stream.type);
            last = dts;
        }
    }

    const StreamReport* video = report.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, entry.expectedVideo);
    EXPECT_EQ(video->width, 64);
    EXPECT_EQ(video->height, 48);
    EXPECT_EQ(video->packets, pictures) << "every picture, including those the encoder held at close";
    // Each picture lasts from its time stamp to the next (AVI gives decode times only). MPEG program streams
    // stamp only some packets, so their times say nothing about the duration.
    double videoStart = 1e9, videoEnd = -1;
    for (size_t index = 0; index < video->packetPts.size(); ++index) {
        const int64_t time = video->packetPts[index] != AV_NOPTS_VALUE ? video->packetPts[index] : video->packetDts[index];
        if (time == AV_NOPTS_VALUE)
            continue;
        videoStart = std::min(videoStart, time * av_q2d(video->timeBase));
        videoEnd = std::max(videoEnd, time * av_q2d(video->timeBase) + 1.0 / 25);
    }
    if (report.formatName != "mpeg") {
        EXPECT_NEAR(videoEnd - videoStart, 1.0, 0.001);
    }

    if (wantAudio) {
        const StreamReport* audio = report.first(AVMEDIA_TYPE_AUDIO);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->codec, entry.expectedAudio);
        EXPECT_EQ(audio->sampleRate, entry.expectedRate);
        EXPECT_EQ(audio->channels, 2);
        int64_t last = INT64_MIN;
        for (const int64_t pts : audio->packetPts) {
            if (pts == AV_NOPTS_VALUE)
                continue;
            EXPECT_GT(pts, last) << "audio presentation times rise";
            last = pts;
        }
        // Audio follows the pictures frame by frame: it ends within one encoder frame (10000 samples for
        // PCM) of the video, as the file's time stamps tell and as the decoded samples count.
        const double frameSeconds = static_cast<double>(written.frameSize) / written.sampleRate;
        ASSERT_GT(frameSeconds, 0);
        if (report.formatName != "mpeg") {
            EXPECT_NEAR(audio->endSeconds, videoEnd, frameSeconds + entry.primingSeconds + 0.001)
                << "audio " << audio->firstSeconds << " to " << audio->endSeconds << ", video to " << videoEnd;
        }
        int channels = 0;
        int rate = 0;
        const std::vector<float> samples = decodeAudio(path, channels, rate);
        ASSERT_EQ(channels, 2);
        const double audioSeconds = static_cast<double>(samples.size()) / channels / rate;
        EXPECT_NEAR(audioSeconds, 1.0, frameSeconds + entry.primingSeconds + 0.001);
    }
    EXPECT_EQ(ffmpegLog.messages(), std::vector<std::string>{}) << "FFmpeg reads the file back without a word";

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
    testing::Values(
        MatrixCase{"mpeg4_aac.mp4", "mpeg4", "aac", "mov", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 44100, 30},
        MatrixCase{"x264_aac.mp4", "libx264", "aac", "mov", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100, 30},
        MatrixCase{"x264_mp3.mp4", "libx264", "libmp3lame", "mov", AV_CODEC_ID_H264, AV_CODEC_ID_MP3, 44100, 30, 0.05},
        MatrixCase{"x264_aac.mov", "libx264", "aac", "mov", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100, 30},
        MatrixCase{"mjpeg_pcm.mov", "mjpeg", "pcm_s16le", "mov", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE, 44100, 30},
        MatrixCase{"x264_aac.mkv", "libx264", "aac", "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100, 30, 0.024},
        MatrixCase{"x264_opus.mkv", "libx264", "libopus", "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_OPUS, 48000, 30},
        MatrixCase{"mpeg4_pcm.mkv", "mpeg4", "pcm_s16le", "matroska", AV_CODEC_ID_MPEG4, AV_CODEC_ID_PCM_S16LE, 44100, 30},
        MatrixCase{"vp9_opus.webm", "libvpx-vp9", "libopus", "matroska", AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS, 48000, 30},
        MatrixCase{"vp8_vorbis.webm", "libvpx", "libvorbis", "matroska", AV_CODEC_ID_VP8, AV_CODEC_ID_VORBIS, 44100, 30, 0.012},
        MatrixCase{"x264_aac.ts", "libx264", "aac", "mpegts", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 44100, 30, 0.024},
        MatrixCase{"mpeg2_mp2.ts", "mpeg2video", "mp2", "mpegts", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, 44100, 30},
        MatrixCase{"mpeg4_mp2.avi", "mpeg4", "mp2", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP2, 44100, 30},
        MatrixCase{"mjpeg_pcm.avi", "mjpeg", "pcm_s16le", "avi", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE, 44100, 30},
        MatrixCase{"x264_pcm.avi", "libx264", "pcm_s16le", "avi", AV_CODEC_ID_H264, AV_CODEC_ID_PCM_S16LE, 44100, 30},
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
