// A file that stops taking data: a device that is full from the start (/dev/full) and a disk that fills
// while the file is written (a file size limit: writes past it fail with EFBIG, as on a full disk). Every
// call reports the failure, close says the file is incomplete, nothing crashes.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <random>

#include <sys/resource.h>
#include <unistd.h>

#include <tarn/audio_buffer_encoder.h>
#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
#include "encoding_test_support.h"

namespace tarn::test {
namespace {

struct Output {
    const char* extension;
    AVCodecID video;
    AVCodecID audio;
};

const Output kOutputs[] = {
    {"mp4", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC},
    {"mov", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE},
    {"mkv", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE},
    {"avi", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE},
    {"ts", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2},
};

EncodeParameters paramsFor(const Output& output)
{
    EncodeParameters params;
    params.videoCodecId = output.video;
    params.audioCodecId = output.audio;
    params.targetWidth = 320;
    params.targetHeight = 240;
    params.videoBitrate = 20000000;
    return params;
}

// Pictures of noise, so that every one is large.
struct NoisePicture {
    std::vector<uint8_t> y, u, v;
    explicit NoisePicture(unsigned seed) : y(320 * 240), u(160 * 120), v(160 * 120)
    {
        std::mt19937 random(seed);
        for (auto* plane : {&y, &u, &v}) {
            for (uint8_t& value : *plane)
                value = static_cast<uint8_t>(16 + random() % 220);
        }
    }
};

// Writes noise pictures with audio following them; counts what happens from the first failed call on.
struct WriteRun {
    int firstFailure = -1;    ///< picture index of the first failed call
    int failureCode = 0;      ///< its result
    int callsAfterFailure = 0;
    int successesAfterFailure = 0;
};

WriteRun writeNoise(Encoder& encoder, int pictures)
{
    WriteRun run;
    const int frameValues = std::max(0, encoder.getAudioInputFrameSize() * encoder.getAudioChannels());
    std::vector<short> samples(static_cast<size_t>(frameValues), 1000);
    unsigned char packet[64] = {0, 0, 1};
    for (int index = 0; index < pictures; ++index) {
        NoisePicture picture(static_cast<unsigned>(index));
        std::vector<int> results{encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), 320, 160, 160)};
        while (frameValues > 0 && encoder.compareAudioVideoPTS() < 0 && results.back() >= 0)
            results.push_back(encoder.encode_audio(samples.data(), nullptr, 0));
        if (run.firstFailure >= 0) {
            // Once the file has failed, every kind of call says so.
            results.push_back(encoder.output_encoded_video(packet, sizeof packet));
            results.push_back(encoder.encode_silence(frameValues) ? 0 : -1);
            auto buffer = std::make_unique<AudioBufferEncoder>();
            results.push_back(buffer->enqueue(encoder, samples.data(), static_cast<unsigned>(frameValues), true) ? 0 : -1);
        }
        for (const int result : results) {
            if (run.firstFailure >= 0) {
                ++run.callsAfterFailure;
                run.successesAfterFailure += result >= 0 ? 1 : 0;
            } else if (result < 0) {
                run.firstFailure = index;
                run.failureCode = result;
            }
        }
    }
    return run;
}

TEST(AVEncoderFullDisk, DeviceFullFromTheStart)
{
    // The header cannot be written, so open fails and says why; a muxer that writes no header (MPEG-TS)
    // opens, and then the first call whose data reaches the device fails, every later one too, and close
    // reports the full device.
    for (const Output& output : kOutputs) {
        const std::string path = scratchDir("full_device") + "/full." + output.extension;
        ASSERT_EQ(symlink("/dev/full", path.c_str()), 0) << path;
        Encoder encoder(1);
        EncoderError error;
        LogCapture log;
        testing::internal::CaptureStdout();
        const bool opened = encoder.open(1, path, paramsFor(output), error);
        testing::internal::GetCapturedStdout();
        const WriteRun run = writeNoise(encoder, 20);
        encoder.close();
        if (!opened) {
            EXPECT_EQ(error.errorId(), EncoderError::WriteHeaderFailed) << output.extension;
            EXPECT_EQ(error.additionalInfo(), "No space left on device") << output.extension;
            EXPECT_TRUE(log.contains(tlog::LL_error, "Error occurred when opening output file: No space left on device"))
                << output.extension;
            EXPECT_EQ(run.firstFailure, 0) << output.extension;
        } else {
            EXPECT_STREQ(output.extension, "ts") << "only a muxer without header bytes opens";
            EXPECT_GE(run.firstFailure, 0) << output.extension;
            EXPECT_EQ(run.failureCode, AVERROR(ENOSPC)) << output.extension;
            EXPECT_EQ(encoder.close_status(), AVERROR(ENOSPC)) << output.extension;
        }
        EXPECT_EQ(run.successesAfterFailure, 0) << output.extension;
        EXPECT_GT(run.callsAfterFailure, 0) << output.extension;
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the device is not removed";
    }
}

// Lets writes fail past `bytes` (EFBIG instead of the signal), restored on leaving.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

TEST(AVEncoderFullDisk, DiskFillingWhileWritingFailsEveryLaterCallAndClose)
{
    for (const Output& output : kOutputs) {
        const std::string path = scratchDir("filling_disk") + "/filling." + output.extension;
        Encoder encoder(1);
        EncoderError error;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(encoder.open(1, path, paramsFor(output), error)) << output.extension;
        testing::internal::GetCapturedStdout();
        LogCapture log;
        WriteRun run;
        {
            FileSizeLimit limit(256 * 1024);
            ASSERT_TRUE(limit.set());
            run = writeNoise(encoder, 60);
            encoder.close();
        }
        EXPECT_GT(run.firstFailure, 0) << output.extension << ": the disk filled up after some pictures";
        EXPECT_EQ(run.failureCode, AVERROR(EFBIG)) << output.extension;
        EXPECT_GT(run.callsAfterFailure, 0) << output.extension;
        EXPECT_EQ(run.successesAfterFailure, 0) << output.extension << ": after the failure every call fails";
        EXPECT_EQ(encoder.close_status(), AVERROR(EFBIG)) << output.extension;
        EXPECT_FALSE(log.messages(tlog::LL_error).empty()) << output.extension;
        encoder.close();
        EXPECT_EQ(encoder.close_status(), AVERROR(EFBIG)) << "a second close keeps the status";
    }
}

TEST(AVEncoderFullDisk, CloseStatusOfAFinishedFileIsZero)
{
    const std::string path = scratchDir("finished") + "/finished.mkv";
    Encoder encoder(1);
    EncoderError error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(encoder.open(1, path, paramsFor(kOutputs[2]), error));
    testing::internal::GetCapturedStdout();
    NoisePicture picture(3);
    EXPECT_GT(encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), 320, 160, 160), 0);
    encoder.close();
    EXPECT_EQ(encoder.close_status(), 0);
    Encoder empty;
    EXPECT_EQ(empty.close_status(), 0);
}

}  // namespace
}  // namespace tarn::test
