#pragma once

#include <cstdint>
#include <string>

#include <tarn/color_range.h>
#include <tarn/encode_parameters.h>
#include <tarn/export.h>

namespace tarn {

/// The interface of an encoding back end: one output file with at most one video and one audio stream.
/// Used from one thread at a time. The slot order of the virtual operations is part of the exported
/// interface.
class TARN_CODECS_EXPORT AbstractEncoder {
public:
    AbstractEncoder() = default;
    /// Copying and moving copy or move nothing of their own; derived back ends decide what they allow.
    AbstractEncoder(const AbstractEncoder&) = default;
    /// See the copy constructor.
    AbstractEncoder(AbstractEncoder&&) = default;
    /// See the copy constructor.
    AbstractEncoder& operator=(const AbstractEncoder&) = default;
    /// See the copy constructor.
    AbstractEncoder& operator=(AbstractEncoder&&) = default;
    virtual ~AbstractEncoder();

    /// Opens the file and writes its header; false on failure, with a code in `error` where the back end
    /// knows one.
    virtual bool open(const std::string& filename, EncodeParameters params, EncoderError& error) = 0;

    /// Ordering of the audio stream's next time stamp against the video's: 1 audio ahead, 0 equal,
    /// -1 audio behind.
    virtual int compareAudioVideoPTS() const;
    /// The same, and `difference` = audio minus video in seconds as far as the back end reports it.
    virtual int compareAudioVideoPTS(double& difference);
    /// The ordering; back ends that report the difference give it as seconds + numerator / denominator.
    virtual int compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool& flag) const = 0;

    /// Whether a video stream is open.
    virtual bool hasVideo() const = 0;
    /// Whether an audio stream is open.
    virtual bool hasAudio() const = 0;
    /// Samples per channel that one `encode_audio` call consumes.
    virtual int getAudioInputFrameSize() const = 0;
    /// Sample rate of the audio encoder, Hz.
    virtual int getAudioSampleRate() const = 0;
    /// How many audio samples the audio stream lags behind the video.
    virtual int64_t behindAudioSamples() const = 0;

    /// Encodes one planar YUV 4:2:0 picture of the opened size, its samples in studio range (what hosts
    /// hand over unless they say otherwise; see encode_video_range). The planes are only read during the
    /// call.
    virtual int encode_video(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                             unsigned int strideU, unsigned int strideV) = 0;
    /// Writes one already-encoded video packet.
    virtual int output_encoded_video(unsigned char* data, int size) = 0;
    /// Encodes one frame of interleaved signed 16-bit audio (`getAudioInputFrameSize()` samples per channel).
    virtual int encode_audio(short* samples, unsigned char* outBuffer, int outBufferSize) = 0;
    /// Finishes the file; `close_status()` says whether that worked.
    virtual void close() = 0;
    /// The engine id that `Encoder::init` uses to choose this back end.
    virtual int engine_id() const = 0;
    /// Channels of the audio stream (one audio frame is `getAudioInputFrameSize()` × channels values).
    /// Added after the fixed slots; back ends that do not say are taken as mono.
    virtual int getAudioChannels() const;
    /// The result of the last `close`: 0 when the file was finished, else a negative FFmpeg code. Added
    /// after the fixed slots; back ends that do not say report 0.
    virtual int close_status() const;
    /// Encodes one planar YUV 4:2:0 picture like encode_video, its samples in `range` (a full-range
    /// decoded frame's planes, for one: VideoFrame::colorRange()). The back end writes the picture at the
    /// levels of the stream it opened, so it looks the same whatever range it came in. Added after the
    /// fixed slots; back ends that do not take it pass studio-range pictures to encode_video and refuse
    /// full-range ones with AVERROR(ENOSYS).
    virtual int encode_video_range(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                                   unsigned int strideU, unsigned int strideV, ColorRange range);
};

}  // namespace tarn
