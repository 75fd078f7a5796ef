#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <tarn/abstract_encoder.h>
#include <tarn/encode_parameters.h>
#include <tarn/export.h>

namespace tarn {

/// The exported handle with which a host writes one container file.
///
/// Owns at most one back end (`AbstractEncoder`), chosen by engine id: 0 and 1 both make an `AVEncoder`
/// (engine id 1), the only back end. Calls that need a back end when there is none return -1 with a line on
/// standard output (`encode`, `output_encoded_video`, `engine_id`) or 0 / false silently (all others).
/// One thread at a time. Not copyable (one back end is destroyed exactly once); movable.
class TARN_CODECS_EXPORT Encoder {
public:
    /// No back end.
    Encoder();
    /// `init(engine)`, then zeroes the shared silence buffer.
    explicit Encoder(int engine);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    Encoder(Encoder&&) noexcept;
    Encoder& operator=(Encoder&&) noexcept;

    /// False (nothing changed) for an engine id above 1. Keeps a back end of the same engine id; otherwise
    /// replaces it with a fresh `AVEncoder`.
    bool init(int engine);
    /// Makes a back end with `init(engine)` when there is none (an existing one is kept whatever `engine`
    /// says), then opens the file through it. False on failure; `error` carries a code where one is known.
    bool open(int engine, std::string filename, EncodeParameters params, EncoderError& error);

    /// One YUV 4:2:0 picture; the back end's result (packet bytes, 0, or a negative FFmpeg code).
    int encode(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY, unsigned int strideU,
               unsigned int strideV);
    int output_encoded_video(unsigned char* data, int size);
    int engine_id();
    /// One audio frame of interleaved signed 16-bit samples (`getAudioInputFrameSize()` per channel).
    int encode_audio(short* samples, unsigned char* outBuffer, int outBufferSize);
    /// The same; `count` is not used.
    int encode_audio(short* samples, int count, unsigned char* outBuffer, int outBufferSize);
    /// Encodes `samples / frameSize` silent frames (remainder dropped). False without audio, when the frame
    /// size is not positive, or when `samples` is less than one frame.
    bool encode_silence(int samples);
    /// Encodes silent frames while the audio lags the video by at least one frame; with `final` one more
    /// when a lag remains. False without back end or audio.
    bool sync_audio_to_video_with_silence(bool final);
    void close();

    bool isVideo();
    bool isAudio();
    int getAudioInputFrameSize();
    int getAudioSampleRate();
    /// Channels of the audio stream; 0 without back end.
    int getAudioChannels();
    int64_t behindAudioSamples();
    int compareAudioVideoPTS();
    int compareAudioVideoPTS(double& difference);
    int compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool& flag);

    /// The back end, still owned by this encoder (null when none).
    AbstractEncoder* getBackend();
    /// Destroys the current back end unless it is `backend`, then takes ownership of `backend` (may be null).
    void setBackend(AbstractEncoder* backend);

private:
    static constexpr int kSilenceSamples = 65536;
    /// Zeros shared by every encoder of the process; only ever written with zeros.
    static short silence_buffer[kSilenceSamples];

    std::unique_ptr<AbstractEncoder> backend;
};

}  // namespace tarn
