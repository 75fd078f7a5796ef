/*
 * Provides the encoding tests' fixtures: repeatable YUV 4:2:0 pictures, a writer that drives a
 * real Encoder, and the behaviour of the FakeEncoder back end. writeTestFile sends one picture at
 * a time. After each picture it sends 440 Hz tone frames while compareAudioVideoPTS reports the
 * audio behind, then closes and reports what the encoder used. FakeEncoder counts every
 * encode_audio call and keeps its pointer, then copies the frame and runs onAudio only for
 * accepted frames. A static object lowers FFmpeg's log level to errors when the program starts.
 */
#include "encoding_test_support.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <tarn/av_encoder.h>

namespace tarn::test {

// Chroma planes take rounded-up halves of each side: a 5 × 3 picture gets 3 × 2 chroma planes.
YuvPicture::YuvPicture(int width, int height, int index)
    : width(width),
      height(height),
      y(static_cast<size_t>(width) * height),
      u(static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2)),
      v(u.size())
{
    // Smooth shapes that move a little each picture: easy for every codec, different in every picture.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // 128 ± 60 keeps luma within 68 to 188, so the cast to uint8_t never wraps.
            const double value = 128 + 60 * std::sin((column + 2 * index) * 0.15) * std::cos((row - index) * 0.11);
            y[static_cast<size_t>(row) * width + column] = static_cast<uint8_t>(value);
        }
    }
    const int cw = (width + 1) / 2;
    for (int row = 0; row < (height + 1) / 2; ++row) {
        for (int column = 0; column < cw; ++column) {
            u[static_cast<size_t>(row) * cw + column] = static_cast<uint8_t>(128 + 40 * std::sin((row + index) * 0.2));
            v[static_cast<size_t>(row) * cw + column] = static_cast<uint8_t>(128 + 40 * std::cos((column - index) * 0.2));
        }
    }
}

std::vector<YuvPicture> writeTestFile(const std::string& path, const EncodeParameters& params, int pictures,
                                      bool bitExact, WrittenAudio* written)
{
    std::vector<YuvPicture> sent;
    Encoder encoder(1);
    // The cast relies on Encoder(1) having installed an AVEncoder. Bit-exact mode is set on it
    // before open.
    static_cast<AVEncoder*>(encoder.getBackend())->setBitExact(bitExact);
    EncoderError error;
    const bool opened = encoder.open(1, path, params, error);
    EXPECT_TRUE(opened) << path << ": " << error.toString();
    if (!opened)
        return sent;
    // At least one channel is assumed, so the audio buffer always has room for one sample per
    // frame position.
    const int channels = std::max(1, encoder.getAudioChannels());
    const int frameSize = encoder.getAudioInputFrameSize();
    std::vector<short> audio(static_cast<size_t>(std::max(frameSize, 0)) * channels);
    int64_t position = 0;
    for (int index = 0; index < pictures; ++index) {
        sent.emplace_back(params.targetWidth, params.targetHeight, index);
        YuvPicture& picture = sent.back();
        EXPECT_GE(encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), picture.width,
                                 picture.chromaWidth(), picture.chromaWidth()),
                  0);
        // A frame size of 0 or less gets no audio at all. Without that check the loop would send
        // empty frames that never move the audio forward.
        while (encoder.isAudio() && frameSize > 0 && encoder.compareAudioVideoPTS() < 0) {
            for (int frame = 0; frame < frameSize; ++frame, ++position) {
                // position counts samples across frames, so the sine continues smoothly from one
                // frame to the next. Every channel gets the same value, at an amplitude of 6000.
                const short value = static_cast<short>(6000 * std::sin(position * 2 * M_PI * 440 / encoder.getAudioSampleRate()));
                for (int channel = 0; channel < channels; ++channel)
                    audio[static_cast<size_t>(frame) * channels + channel] = value;
            }
            EXPECT_EQ(encoder.encode_audio(audio.data(), nullptr, 0), 0);
        }
    }
    encoder.close();
    EXPECT_EQ(encoder.close_status(), 0) << path;
    if (written) {
        written->frameSize = frameSize;
        written->sampleRate = encoder.getAudioSampleRate();
        written->channels = encoder.getAudioChannels();
        written->closeStatus = encoder.close_status();
    }
    return sent;
}

FakeEncoder::~FakeEncoder()
{
    if (destroyed)
        *destroyed = true;
}

// Fills the three parts from the report fields and returns order. The flag argument is left
// unchanged.
int FakeEncoder::compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool&) const
{
    seconds = reportSeconds;
    numerator = reportNumerator;
    denominator = reportDenominator;
    return order;
}

// The call count and the pointer are recorded even when the frame is refused. The copy and onAudio
// happen only for accepted frames, and the copy also needs a non-null buffer.
int FakeEncoder::encode_audio(short* samples, unsigned char*, int)
{
    ++audioCalls;
    audioPointers.push_back(samples);
    if (audioResult < 0)
        return audioResult;
    if (recordFrames && samples)
        recordFrames->emplace_back(samples, samples + static_cast<size_t>(frameSize) * channels);
    if (onAudio)
        onAudio(*this);
    return 0;
}

}  // namespace tarn::test

namespace {

// FFmpeg's own informational output would drown the test log; errors still show.
struct QuietFFmpeg {
    QuietFFmpeg() { av_log_set_level(AV_LOG_ERROR); }
} quietFFmpeg;

}  // namespace
