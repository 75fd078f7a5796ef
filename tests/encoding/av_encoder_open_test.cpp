// AVEncoder::open: the codec, rate, layout and time-base rules, and every way opening can fail.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <utility>
#include <vector>

#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
#include "encoding_test_support.h"
#include "media_reader.h"

namespace tarn::test {
namespace {

// Used below to check that a failed open leaves no file at its path; QFileInfo::exists is false
// for a path under a missing folder.
bool exists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

// Opens an audio-only file, writes three frames of silence and closes it.
MediaReport writeAudioOnly(const std::string& path, AVCodecID codec, int rate, int channels, int& openedRate)
{
    // Video codec 0 means no video stream, so the file has only the audio stream the caller picks;
    // openedRate gives back the rate the encoder actually took, which may differ from the
    // requested one.
    EncodeParameters params;
    params.videoCodecId = 0;
    params.audioCodecId = codec;
    params.audioSampleRate = rate;
    params.audioChannels = channels;
    Encoder encoder(1);
    EncoderError error;
    EXPECT_TRUE(encoder.open(1, path, params, error)) << path;
    openedRate = encoder.getAudioSampleRate();
    // The frame size is read after open because it depends on the codec chosen; a zero here would
    // make the silence below empty and the read-back meaningless.
    const int frameSize = encoder.getAudioInputFrameSize();
    EXPECT_GT(frameSize, 0);
    EXPECT_TRUE(encoder.encode_silence(3 * frameSize));
    encoder.close();
    return readMedia(path);
}

TEST(AVEncoderOpen, SampleRateRule)
{
    // First listed rate unless the requested one is anywhere in the encoder's list; free rates stay. The
    // lists are this build's own (FFmpeg's encoders), read here rather than written down.
    const std::string dir = scratchDir("rates");
    // Counts the requests actually written, since codecs missing from this build are skipped.
    int cases = 0;
    for (const AVCodecID codec : {AV_CODEC_ID_MP2, AV_CODEC_ID_OPUS, AV_CODEC_ID_AAC, AV_CODEC_ID_PCM_S16LE}) {
        const AVCodec* encoder = avcodec_find_encoder(codec);
        // An FFmpeg built without this encoder has nothing to test, so the codec is passed over
        // rather than failing.
        if (!encoder)
            continue;
        std::vector<int> listed;
        // supported_samplerates is either null (the encoder accepts any rate) or a list ended by
        // 0; both end the loop, so listed stays empty for free-rate encoders such as PCM.
        for (const int* rate = encoder->supported_samplerates; rate && *rate; ++rate)
            listed.push_back(*rate);
        // A listed rate other than the first, and a rate no encoder lists.
        std::vector<std::pair<int, int>> requests{{12345, listed.empty() ? 12345 : listed.front()}};
        // With a single listed rate, its last entry is also its first, which the 12345 request
        // already covers.
        if (listed.size() > 1)
            requests.emplace_back(listed.back(), listed.back());
        for (const auto& [requested, expected] : requests) {
            // Codec name and rate go into the file name so that each request writes its own file
            // in the shared folder.
            const std::string path = dir + "/" + avcodec_get_name(codec) + std::to_string(requested) + ".mkv";
            int openedRate = 0;
            const MediaReport report = writeAudioOnly(path, codec, requested, 2, openedRate);
            ++cases;
            EXPECT_EQ(openedRate, expected) << path;
            ASSERT_EQ(report.streams.size(), 1u) << path;
            // Opus streams always decode at 48 kHz, and Matroska reports that rate whatever the encoder took.
            if (codec != AV_CODEC_ID_OPUS) {
                EXPECT_EQ(report.streams[0].sampleRate, expected) << path;
            }
        }
    }
    EXPECT_GE(cases, 2) << "at least MP2 and PCM are part of every FFmpeg";
}

TEST(AVEncoderOpen, OnlyTwoChannelsGiveStereo)
{
    const std::string dir = scratchDir("channels");
    for (const AVCodecID codec : {AV_CODEC_ID_MP2, AV_CODEC_ID_PCM_S16LE}) {
        // Everything except exactly two channels, including 0, 3 and 6, is expected to come out as
        // mono.
        for (const int channels : {1, 2, 3, 6, 0}) {
            const std::string path = dir + "/" + avcodec_get_name(codec) + std::to_string(channels) + ".mkv";
            int rate = 0;
            const MediaReport report = writeAudioOnly(path, codec, 44100, channels, rate);
            ASSERT_EQ(report.streams.size(), 1u) << path;
            EXPECT_EQ(report.streams[0].channels, channels == 2 ? 2 : 1) << path;
        }
    }
}

TEST(AVEncoderOpen, NtscFrameRateGivesItsTimeBase)
{
    EncodeParameters params;
    params.videoCodecId = AV_CODEC_ID_MPEG4;
    params.targetWidth = 64;
    params.targetHeight = 48;
    // 30000/1001 is the NTSC rate; AVI is checked through its stream time base, which is expected
    // to be the inverse of this rate, and MP4 through the frame rate the demuxer reports.
    params.fps1 = 30000;
    params.fps2 = 1001;
    const std::string dir = scratchDir("ntsc");
    writeTestFile(dir + "/ntsc.avi", params, 3);
    const MediaReport avi = readMedia(dir + "/ntsc.avi");
    ASSERT_EQ(avi.streams.size(), 1u);
    EXPECT_EQ(avi.streams[0].timeBase.num, 1001);
    EXPECT_EQ(avi.streams[0].timeBase.den, 30000);
    writeTestFile(dir + "/ntsc.mp4", params, 3);
    const MediaReport mp4 = readMedia(dir + "/ntsc.mp4");
    ASSERT_EQ(mp4.streams.size(), 1u);
    EXPECT_EQ(av_cmp_q(mp4.streams[0].frameRate, AVRational{30000, 1001}), 0);
}

TEST(AVEncoderOpen, Failures)
{
    const std::string dir = scratchDir("failures");
    // Each case starts from the same base (MPEG-4 video, no audio, 64 by 48, 25 fps, writable .avi
    // path) and changes only what makes open fail at one stage.
    const struct {
        const char* name;
        std::string file;
        int video;
        int audio;
        int width;
        int fps1;
        EncoderError::ErrorCode code;
        const char* logged;  ///< an error-level message that must appear ("" for none)
    } cases[] = {
        {"no codec", dir + "/none.avi", 0, 0, 64, 25, EncoderError::NoCodecSpecified, ""},
        {"unwritable path", dir + "/missing-dir/x.avi", AV_CODEC_ID_MPEG4, 0, 64, 25, EncoderError::OpenFileFailed,
         "Could not open '"},
        {"audio codec as video", dir + "/aac-video.avi", AV_CODEC_ID_AAC, 0, 64, 25, EncoderError::AddStreamFailed,
         "Could not find encoder for 'aac'"},
        {"video codec as audio", dir + "/mpeg4-audio.avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MPEG4, 64, 25,
         EncoderError::AddStreamFailed, "Could not find encoder for 'mpeg4'"},
        {"unknown codec id", dir + "/unknown.avi", 99999, 0, 64, 25, EncoderError::AddStreamFailed,
         "Could not find encoder for"},
        {"no size", dir + "/nosize.avi", AV_CODEC_ID_MPEG4, 0, 0, 25, EncoderError::OpenCodecsFailed,
         "Could not open video codec: "},
        {"no frame rate", dir + "/nofps.avi", AV_CODEC_ID_MPEG4, 0, 64, 0, EncoderError::OpenCodecsFailed,
         "Could not open video codec: "},
        {"container refuses codec", dir + "/raw.mp4", AV_CODEC_ID_RAWVIDEO, 0, 64, 25,
         EncoderError::WriteHeaderFailed, "Error occurred when opening output file: "},
    };
    for (const auto& entry : cases) {
        EncodeParameters params;
        params.videoCodecId = entry.video;
        params.audioCodecId = entry.audio;
        params.targetWidth = entry.width;
        params.targetHeight = 48;
        params.fps1 = entry.fps1;
        LogCapture log;
        Encoder encoder(1);
        EncoderError error;
        // Standard output is captured around open because a successful codec lookup prints a line
        // there (see DefaultCodecOfTheContainer), which would otherwise clutter the test output.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(encoder.open(1, entry.file, params, error)) << entry.name;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(error.errorId(), entry.code) << entry.name;
        // File and header failures carry FFmpeg's reason, so that a host can show more than the code.
        if (entry.code == EncoderError::OpenFileFailed) {
            // The unwritable case points into a folder that does not exist, so the reason is
            // exactly the system's ENOENT message.
            EXPECT_EQ(error.additionalInfo(), "No such file or directory") << entry.name;
        }
        if (entry.code == EncoderError::WriteHeaderFailed) {
            EXPECT_FALSE(error.additionalInfo().empty()) << entry.name;
        }
        // An empty logged string means the case checks only the error code, not the log.
        if (*entry.logged) {
            EXPECT_TRUE(log.contains(tlog::LL_error, entry.logged)) << entry.name;
        }
        // Nothing that looks like a written file, no half-open streams, and later calls fail cleanly.
        EXPECT_FALSE(exists(entry.file)) << entry.name;
        EXPECT_FALSE(encoder.isVideo()) << entry.name;
        EXPECT_FALSE(encoder.isAudio()) << entry.name;
        // After a failed open, encoding must return a negative result rather than touch streams
        // that were never set up, and close must still be callable.
        YuvPicture picture(64, 48, 0);
        EXPECT_LT(encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), 64, 32, 32), 0) << entry.name;
        encoder.close();
    }
}

TEST(AVEncoderOpen, DefaultCodecOfTheContainer)
{
    EncodeParameters params;
    params.videoCodecId = AV_CODEC_ID_PROBE;
    params.audioCodecId = 0;
    params.targetWidth = 64;
    params.targetHeight = 48;
    const std::string path = scratchDir("default") + "/default.avi";
    // The muxer is looked up by file name alone, the same way an .avi path chooses it, so its
    // video_codec is the container's default codec.
    const AVOutputFormat* avi = av_guess_format(nullptr, "x.avi", nullptr);
    ASSERT_NE(avi, nullptr);
    const AVCodecID muxerVideo = avi->video_codec;
    const AVCodecID muxerAudio = avi->audio_codec;
    const AVCodec* expected = avcodec_find_encoder(muxerVideo);
    ASSERT_NE(expected, nullptr);
    Encoder encoder(1);
    EncoderError error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(encoder.open(1, path, params, error));
    // Probing for the container default prints exactly one line naming the chosen encoder; no
    // other output may appear on standard output during open.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Codec name: ") + expected->name + "\n");
    EXPECT_TRUE(encoder.isVideo());
    EXPECT_FALSE(encoder.isAudio());
    // Without an audio stream, frame size and sample rate are reported as zero rather than left
    // over from the codec.
    EXPECT_EQ(encoder.getAudioInputFrameSize(), 0);
    EXPECT_EQ(encoder.getAudioSampleRate(), 0);
    encoder.close();
    const MediaReport report = readMedia(path);
    ASSERT_EQ(report.streams.size(), 1u);
    EXPECT_EQ(report.streams[0].codec, muxerVideo);
    // The choice stays with this encoder: FFmpeg's own description of the muxer is unchanged.
    EXPECT_EQ(avi->video_codec, muxerVideo);
    EXPECT_EQ(avi->audio_codec, muxerAudio);
}

TEST(AVEncoderOpen, SecondOpenFinishesTheFirstFileAndStartsAgain)
{
    EncodeParameters params;
    params.videoCodecId = AV_CODEC_ID_MPEG4;
    params.targetWidth = 64;
    params.targetHeight = 48;
    const std::string dir = scratchDir("reopen");
    // AVEncoder is used directly here, so open takes no leading argument and pictures go through
    // encode_video.
    AVEncoder encoder;
    EncoderError error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(encoder.open(dir + "/first.avi", params, error));
    YuvPicture picture(64, 48, 1);
    for (int index = 0; index < 5; ++index)
        encoder.encode_video(picture.y.data(), picture.u.data(), picture.v.data(), 64, 32, 32);
    // The second open happens with no close in between, so it must itself finish first.avi; the
    // read-back below sees exactly its 5 pictures.
    ASSERT_TRUE(encoder.open(dir + "/second.avi", params, error));
    for (int index = 0; index < 3; ++index)
        encoder.encode_video(picture.y.data(), picture.u.data(), picture.v.data(), 64, 32, 32);
    encoder.close();
    testing::internal::GetCapturedStdout();
    const MediaReport first = readMedia(dir + "/first.avi");
    const MediaReport second = readMedia(dir + "/second.avi");
    ASSERT_EQ(first.streams.size(), 1u);
    ASSERT_EQ(second.streams.size(), 1u);
    EXPECT_EQ(first.streams[0].packets, 5);
    EXPECT_EQ(second.streams[0].packets, 3);
    // Time stamps start again at zero in the new file instead of carrying on from the 5 pictures
    // of the first.
    EXPECT_EQ(second.streams[0].packetPts.front(), 0);
}

}  // namespace
}  // namespace tarn::test
