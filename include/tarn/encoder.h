#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    /// Takes over the back end of `other`, which is left without one.
    Encoder(Encoder&&) noexcept;
    /// Destroys the current back end and takes over that of `other`, which is left without one.
    Encoder& operator=(Encoder&&) noexcept;

    /// False (nothing changed) for an engine id above 1. Keeps a back end of the same engine id; otherwise
    /// replaces it with a fresh `AVEncoder`.
    bool init(int engine);
    /// Makes a back end with `init(engine)` when there is none (an existing one is kept whatever `engine`
    /// says), then opens the file through it. False on failure; `error` carries a code where one is known.
    bool open(int engine, std::string filename, EncodeParameters params, EncoderError& error);

    /// One YUV 4:2:0 picture in studio range; the back end's result (packet bytes, 0, or a negative FFmpeg
    /// code).
    int encode(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY, unsigned int strideU,
               unsigned int strideV);
    /// One YUV 4:2:0 picture whose samples are in `range` (for a decoded frame, its colorRange()): the back
    /// end's encode_video_range, which writes it at the levels of the stream. -1 with a line on standard
    /// output without back end.
    int encode(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY, unsigned int strideU,
               unsigned int strideV, ColorRange range);
    /// Writes one already-encoded video packet; the back end's result, -1 without back end.
    int output_encoded_video(unsigned char* data, int size);
    /// The back end's engine id; -1 without back end.
    int engine_id();
    /// One audio frame of interleaved signed 16-bit samples (`getAudioInputFrameSize()` per channel).
    int encode_audio(short* samples, unsigned char* outBuffer, int outBufferSize);
    /// The same for a buffer of `count` values: AVERROR(EINVAL), and nothing read, when `count` is less than
    /// one frame (`getAudioInputFrameSize()` × `getAudioChannels()` values) or `samples` is null; 0 without
    /// back end.
    int encode_audio(short* samples, int count, unsigned char* outBuffer, int outBufferSize);
    /// Encodes `samples / frameSize` silent frames (remainder dropped). False without audio, when the frame
    /// size is not positive, when `samples` is less than one frame, or when the back end refuses a frame
    /// (no more are sent then).
    bool encode_silence(int samples);
    /// Encodes silent frames while the audio lags the video by at least one frame; with `final` one more
    /// when a lag remains. False without back end or audio, or when the back end refuses a frame.
    bool sync_audio_to_video_with_silence(bool final);
    /// Finishes the file through the back end; nothing without back end. The back end is kept. Whether the
    /// file was finished completely is `close_status()`.
    void close();
    /// The result of the last `close`: 0 when the file was finished and closed, else the negative FFmpeg
    /// code of the first step that failed (writing held packets, the trailer or closing the file, e.g.
    /// AVERROR(ENOSPC) on a full disk); 0 without back end.
    int close_status();

    /// Whether the back end has a video stream open; false without back end.
    bool isVideo();
    /// Whether the back end has an audio stream open; false without back end.
    bool isAudio();
    /// Samples per channel of one audio frame (`AVEncoder`: 0 without audio); 0 without back end.
    int getAudioInputFrameSize();
    /// Sample rate of the audio stream, Hz (`AVEncoder`: 0 without audio); 0 without back end.
    int getAudioSampleRate();
    /// Channels of the audio stream; 0 without back end.
    int getAudioChannels();
    /// How many audio samples the audio lags the video, as the back end reports it; 0 without back end.
    int64_t behindAudioSamples();
    /// Ordering of the audio against the video: 1 audio ahead, 0 equal, -1 audio behind; 0 without back end.
    int compareAudioVideoPTS();
    /// The ordering, and `difference` = audio minus video in seconds as far as the back end reports it;
    /// 0 (and `difference` untouched) without back end.
    int compareAudioVideoPTS(double& difference);
    /// The ordering with the back end's difference as seconds + numerator / denominator; 0 (out-parameters
    /// untouched) without back end.
    int compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool& flag);

    /// The back end, still owned by this encoder (null when none).
    AbstractEncoder* getBackend();
    /// Destroys the current back end unless it is `backend`, then takes ownership of `backend` (may be null).
    void setBackend(AbstractEncoder* backend);

private:
    /// Zeros for one audio frame of the back end: the shared buffer, or `spare` when a frame holds more.
    short* silenceFrame(std::vector<short>& spare) const;

    static constexpr int kSilenceSamples = 65536;
    /// Zeros shared by every encoder of the process; only ever written with zeros.
    static short silence_buffer[kSilenceSamples];

    std::unique_ptr<AbstractEncoder> backend;
};

}  // namespace tarn
