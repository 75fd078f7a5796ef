// A real run: camera audio in irregular blocks with a two-second gap, released through AudioBufferEncoder
// into an MP4 with H.264 and AAC, read back through libavformat/libavcodec.

#include <gtest/gtest.h>

#include <cmath>

#include <tarn/audio_buffer_encoder.h>
#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
#include "encoding_test_support.h"
#include "media_reader.h"

namespace tarn::test {
namespace {

// Root mean square of interleaved samples between two times in seconds; the end is clipped to the
// decoded length and an empty window gives 0. E.g. 1.0 to 3.5 s at 16000 Hz stereo covers indexes
// 32000 to 112000.
double rms(const std::vector<float>& samples, int channels, int rate, double from, double to)
{
    const size_t first = static_cast<size_t>(from * rate) * channels;
    const size_t last = std::min(samples.size(), static_cast<size_t>(to * rate) * channels);
    double sum = 0;
    for (size_t index = first; index < last; ++index)
        sum += static_cast<double>(samples[index]) * samples[index];
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

TEST(AudioBufferFile, CameraBlocksWithAGapStayInStepWithTheVideo)
{
    const std::string path = scratchDir("camera") + "/camera.mp4";
    EncodeParameters params;
    params.videoCodecId = AV_CODEC_ID_H264;
    params.audioCodecId = AV_CODEC_ID_AAC;
    params.targetWidth = 64;
    params.targetHeight = 48;
    params.audioSampleRate = 16000;
    params.audioChannels = 2;
    Encoder encoder(1);
    static_cast<AVEncoder*>(encoder.getBackend())->setBitExact(true);
    EncoderError error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(encoder.open(1, path, params, error));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(encoder.getAudioSampleRate(), 16000);
    // One audio frame is the tolerance for the audio length check below.
    const int frameSize = encoder.getAudioInputFrameSize();

    auto buffer = std::make_unique<AudioBufferEncoder>();
    const int pictures = 250;               // 10 s at 25 fps
    const int64_t gapStart = 4 * 16000;     // samples per channel
    const int64_t gapEnd = 6 * 16000;
    const int blockSizes[] = {320, 900, 512, 777, 1000, 211, 640};  // per channel, irregular
    int64_t delivered = 0;                  // samples per channel that the camera has produced so far
    size_t nextBlock = 0;
    std::vector<short> block;
    YuvPicture picture(64, 48, 0);
    for (int index = 0; index < pictures; ++index) {
        picture = YuvPicture(64, 48, index);
        ASSERT_GE(encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), 64, 32, 32), 0);
        // The camera delivers audio up to the end of this picture, in blocks of its own size.
        const int64_t due = (index + 1) * 16000LL / 25;
        while (delivered < due) {
            // Inside the gap nothing is sent until a picture's due reaches 6 s; then the whole gap
            // goes in as silence, (96000 - 64000) x 2 = 64000 values for two channels, and
            // delivery jumps to gapEnd.
            if (delivered >= gapStart && delivered < gapEnd) {
                // Nothing arrives during the gap; when audio returns the host marks the gap as silence.
                if (due < gapEnd)
                    break;
                ASSERT_EQ(buffer->enqueue_silence(encoder, static_cast<unsigned>((gapEnd - delivered) * 2), false), 1);
                delivered = gapEnd;
                continue;
            }
            int64_t size = blockSizes[nextBlock++ % 7];
            // Clamping lands delivery exactly on gapStart so the gap branch catches it instead of
            // a block running into the gap.
            if (delivered < gapStart)
                size = std::min(size, gapStart - delivered);
            block.resize(static_cast<size_t>(size) * 2);
            for (int64_t sample = 0; sample < size; ++sample) {
                // A 500 Hz tone at amplitude 8000, written to both interleaved channels,
                // continuous in phase across blocks because it uses the running sample position.
                const short value = static_cast<short>(8000 * std::sin((delivered + sample) * 2 * M_PI * 500 / 16000));
                block[static_cast<size_t>(sample) * 2] = value;
                block[static_cast<size_t>(sample) * 2 + 1] = value;
            }
            ASSERT_TRUE(buffer->enqueue(encoder, block.data(), static_cast<unsigned>(block.size()), false));
            delivered += size;
        }
    }
    // Without force, a part frame may stay behind; the one-frame tolerance below allows for that.
    buffer->flush_to_sync(encoder, false);
    encoder.close();

    const MediaReport report = readMedia(path);
    ASSERT_EQ(report.streams.size(), 2u);
    const StreamReport* video = report.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    // Exactly one video packet per encoded picture.
    EXPECT_EQ(video->packets, pictures);
    int channels = 0, rate = 0;
    const std::vector<float> audio = decodeAudio(path, channels, rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, 16000);
    const double audioSeconds = static_cast<double>(audio.size()) / channels / rate;
    EXPECT_NEAR(audioSeconds, video->seconds(), static_cast<double>(frameSize) / rate)
        << "audio " << audioSeconds << " s, video " << video->seconds() << " s";
    EXPECT_GT(rms(audio, channels, rate, 1.0, 3.5), 0.1) << "the tone is there";
    // 4.2 to 5.8 s lies inside the 4 to 6 s gap with 0.2 s margins on both sides.
    EXPECT_LT(rms(audio, channels, rate, 4.2, 5.8), 0.002) << "the gap is silent";
    EXPECT_GT(rms(audio, channels, rate, 6.5, 9.0), 0.1) << "the tone is back after the gap";
}

}  // namespace
}  // namespace tarn::test
