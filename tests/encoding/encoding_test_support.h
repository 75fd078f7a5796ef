#pragma once

// Helpers shared by the encoding tests: a picture source, a controllable back end (and the common log capture).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <tarn/abstract_encoder.h>
#include <tarn/encoder.h>
#include <tarn/util/log.h>

#include "common/log_capture.h"

namespace tarn::test {

/// Deterministic YUV 4:2:0 pictures with detail and motion, tight planes.
struct YuvPicture {
    int width, height;
    std::vector<uint8_t> y, u, v;
    YuvPicture(int width, int height, int index);
    int chromaWidth() const { return (width + 1) / 2; }
};

/// What writeTestFile learnt from the opened encoder.
struct WrittenAudio {
    int frameSize = 0;  ///< samples per channel of one audio frame
    int sampleRate = 0;
    int channels = 0;
    int closeStatus = -1;
};

/// Opens `path` through an Encoder, sends `pictures` test pictures (and audio frames of a tone while the
/// audio lags), closes. Returns the pictures sent; fails the test on open failure.
std::vector<YuvPicture> writeTestFile(const std::string& path, const EncodeParameters& params, int pictures,
                                      bool bitExact = true, WrittenAudio* written = nullptr);

/// A back end whose answers the test sets; counts the calls it gets.
class FakeEncoder : public AbstractEncoder {
public:
    int frameSize = 1024;
    int channels = 1;
    int sampleRate = 8000;
    bool audio = true;
    bool video = true;
    int engine = 1;
    int order = -1;  ///< what compareAudioVideoPTS answers
    int64_t behind = 0;
    int reportSeconds = 0, reportNumerator = 0, reportDenominator = 1;
    int audioCalls = 0;
    int audioResult = 0;  ///< what encode_audio answers; a negative value refuses the frame
    std::vector<const short*> audioPointers;
    /// When set, a copy of frameSize × channels values of every frame accepted.
    std::vector<std::vector<short>>* recordFrames = nullptr;
    /// Called after each encode_audio (e.g. to change `order` or `behind`).
    std::function<void(FakeEncoder&)> onAudio;
    bool* destroyed = nullptr;

    ~FakeEncoder() override;
    bool open(const std::string&, EncodeParameters, EncoderError&) override { return true; }
    int compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool& flag) const override;
    using AbstractEncoder::compareAudioVideoPTS;
    bool hasVideo() const override { return video; }
    bool hasAudio() const override { return audio; }
    int getAudioInputFrameSize() const override { return frameSize; }
    int getAudioSampleRate() const override { return sampleRate; }
    int getAudioChannels() const override { return channels; }
    int64_t behindAudioSamples() const override { return behind; }
    int videoCalls = 0;
    int encode_video(unsigned char*, unsigned char*, unsigned char*, unsigned, unsigned, unsigned) override
    {
        ++videoCalls;
        return 0;
    }
    int output_encoded_video(unsigned char*, int size) override { return size; }
    int encode_audio(short* samples, unsigned char*, int) override;
    void close() override {}
    int closeStatus = 0;
    int close_status() const override { return closeStatus; }
    int engine_id() const override { return engine; }
};

}  // namespace tarn::test
