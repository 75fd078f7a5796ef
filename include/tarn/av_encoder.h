#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <tarn/abstract_encoder.h>
#include <tarn/encode_parameters.h>
#include <tarn/export.h>

struct SwsContext;
struct SwrContext;

namespace tarn {

namespace encoding {
class PassthroughStream;
}

/// Owning-pointer deleters of the FFmpeg objects an `AVEncoder` holds.
struct TARN_CODECS_EXPORT AVFrameDeleter {
    /// av_frame_free; null is allowed.
    void operator()(AVFrame* frame) const;
};
/// Frees an encoder context.
struct TARN_CODECS_EXPORT AVCodecContextDeleter {
    /// avcodec_free_context; null is allowed.
    void operator()(AVCodecContext* context) const;
};
/// Frees a picture scaler.
struct TARN_CODECS_EXPORT SwsContextDeleter {
    /// sws_freeContext; null is allowed.
    void operator()(SwsContext* context) const;
};
/// Frees an audio sample-format converter.
struct TARN_CODECS_EXPORT SwrContextDeleter {
    /// swr_free; null is allowed.
    void operator()(SwrContext* context) const;
};
/// Frees an output context and closes its file if it is still open (no trailer is written).
struct TARN_CODECS_EXPORT AVOutputContextDeleter {
    /// Closes the file unless the muxer needs none, then avformat_free_context; null is allowed.
    void operator()(AVFormatContext* context) const;
};
/// Frees a packet and its data.
struct TARN_CODECS_EXPORT AVPacketDeleter {
    /// av_packet_free; null is allowed.
    void operator()(AVPacket* packet) const;
};
/// Frees memory from av_malloc.
struct TARN_CODECS_EXPORT AVMallocDeleter {
    /// av_free; null is allowed.
    void operator()(uint8_t* memory) const;
};

/// The FFmpeg back end of `Encoder` (engine id 1): encodes YUV 4:2:0 pictures and interleaved signed 16-bit
/// audio and muxes them into any container FFmpeg can write, chosen by file name (MPEG program stream when
/// none matches). Already-encoded video passes through.
///
/// One file per `open`; `close` drains both encoders, writes the trailer and closes the file, and
/// `close_status()` says whether all of that reached the file. Everything is done on the caller's thread;
/// one thread at a time. Logs through module 32.
class TARN_CODECS_EXPORT AVEncoder : public AbstractEncoder {
public:
    /// The state of one stream. Destruction frees the converter, the scaler, `tmpFrame`, `frame` and
    /// the encoder context, in that order (reverse declaration order).
    struct TARN_CODECS_EXPORT OutputStream {
        AVStream* stream = nullptr;  ///< owned by the format context
        std::unique_ptr<AVCodecContext, AVCodecContextDeleter> codecContext;  ///< the encoder; null = stream not open
        int64_t nextPts = 0;         ///< video: pictures sent; audio: input samples per channel taken
        int64_t samplesCount = 0;    ///< audio: converted samples per channel handed to the encoder
        std::unique_ptr<AVFrame, AVFrameDeleter> frame;     ///< in the encoder's format
        std::unique_ptr<AVFrame, AVFrameDeleter> tmpFrame;  ///< in the input format
        std::unique_ptr<SwsContext, SwsContextDeleter> swsContext;  ///< never created; freed if present
        std::unique_ptr<SwrContext, SwrContextDeleter> swrContext;  ///< audio: sample-format converter
    };

    AVEncoder();
    ~AVEncoder() override;
    AVEncoder(const AVEncoder&) = delete;
    AVEncoder& operator=(const AVEncoder&) = delete;
    /// Takes over the open file, streams and options of `other`; `other` is left with nothing open.
    AVEncoder(AVEncoder&& other) noexcept;
    /// Drops this encoder's own file without finishing it (no trailer), then takes over those of `other`,
    /// which is left with nothing open.
    AVEncoder& operator=(AVEncoder&& other) noexcept;

    /// Chooses the muxer from the file name (MPEG program stream after an error message when none
    /// matches), adds and opens the requested streams, opens the file and writes the header.
    /// Failure codes set: MemoryAllocationError (no muxer context), NoCodecSpecified (both ids 0),
    /// AddStreamFailed (a requested stream has no encoder or cannot be added), OpenCodecsFailed (a requested
    /// encoder cannot be opened), OpenFileFailed (the file cannot be created) and WriteHeaderFailed (the
    /// muxer refuses the streams, or the header does not reach the file, e.g. on a full disk); for the last
    /// two `additionalInfo` holds FFmpeg's text of the reason. A failed open leaves no stream open and no
    /// file behind it that looks written. A second `open` finishes the previous file (as `close`) and
    /// starts from scratch.
    bool open(const std::string& filename, EncodeParameters params, EncoderError& error) override;

    /// 1 when audio is ahead of video, -1 behind, 0 level; 0 without audio, -1 with audio but no video
    /// (nothing to wait for). The out-parameters are left as given.
    int compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool& flag) const override;
    using AbstractEncoder::compareAudioVideoPTS;

    /// Whether a video encoder is open (false before `open` and after `close`).
    bool hasVideo() const override;
    /// Whether an audio encoder is open (false before `open` and after `close`).
    bool hasAudio() const override;
    /// The encoder's samples per channel per frame; 10000 for encoders of variable frame size (PCM).
    int getAudioInputFrameSize() const override;
    int getAudioSampleRate() const override;
    /// Always 0: this back end reports only the ordering of the streams.
    int64_t behindAudioSamples() const override;

    /// Copies the planes into the encoder's own picture and encodes it. Returns the bytes written, 0 when
    /// the encoder held the picture back, a negative FFmpeg code on failure, -1 when no picture could be
    /// made; AVERROR(EINVAL) with no video stream open (before `open`, after `close`) or a null plane.
    /// Once the file cannot be written (a full disk), this and every other encoding call return the file's
    /// error (e.g. AVERROR(ENOSPC)) without encoding.
    int encode_video(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                     unsigned int strideU, unsigned int strideV) override;
    /// encode_video for a picture whose samples are in `range`. The stream's levels are full range for the
    /// JPEG encoders (Motion JPEG and the like) and studio range for every other encoder; a picture in the
    /// other range is converted to them (studio to full: luma (y - 16) x 255 / 219, chroma around 128 by
    /// 255 / 224; full to studio the inverse), one in the stream's range is copied as it is.
    int encode_video_range(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                           unsigned int strideU, unsigned int strideV, ColorRange range) override;
    /// Writes one picture encoded elsewhere (one whole picture per call, in decode order, in the format of
    /// the video codec opened; Annex B for H.264/H.265). The bytes are copied. FFmpeg's parser for the codec
    /// reads the picture's type and order number, so that every picture gets a presentation time stamp in
    /// its presentation order, a decode time stamp that rises by one picture per packet, and a key mark.
    /// For codecs that may reorder pictures a packet waits until its place is known (at most 16 more
    /// pictures, all at `close`). `size` on success, -1 on failure (also when a waiting packet could not be
    /// written) or with no video stream open, `size` itself when it is below 1.
    int output_encoded_video(unsigned char* data, int size) override;
    /// Encodes one frame of `getAudioInputFrameSize()` interleaved samples per channel. `outBuffer` is not
    /// written. 0 on success, a negative FFmpeg code on failure (AVERROR(EINVAL) with no audio stream open or
    /// null samples).
    int encode_audio(short* samples, unsigned char* outBuffer, int outBufferSize) override;
    /// Drains both encoders (and writes waiting passthrough pictures), writes the trailer and closes the
    /// file. A second call does nothing (and keeps the status).
    void close() override;
    /// 0 when the last `close` finished the file, else the negative FFmpeg code of its first failure:
    /// writing the drained packets, the trailer, or closing the file (AVERROR(ENOSPC) on a full disk).
    int close_status() const override { return m_closeStatus; }
    /// Always 1.
    int engine_id() const override { return 1; }
    /// Channels of the audio encoder (the first layout it lists when it cannot take the one requested),
    /// 0 without audio.
    int getAudioChannels() const override;

    /// Sets FFmpeg's bit-exact flags on the muxer and the encoders of the next `open`, so that no version
    /// strings go into the file (for reproducible output in tests).
    void setBitExact(bool bitExact) { m_bitExact = bitExact; }

    /// An extra option for the video encoder of the next `open` (e.g. "preset" = "ultrafast" for libx264),
    /// given after the default options and replacing one of the same key.
    void setVideoEncoderOption(const std::string& key, const std::string& value);

    /// FFmpeg's text of an error code.
    static std::string ffmpegErrorCodeToString(int code);

private:
    static constexpr int kAVSuccess = 0;
    static constexpr int kAudioOutBufferSize = 100000;
    /// Samples per channel per frame for encoders that take any frame size.
    static constexpr int kVariableAudioFrameSize = 10000;

    static bool add_video_stream(OutputStream* ost, AVFormatContext* oc, const AVCodec** codec, AVCodecID id,
                                 EncodeParameters params);
    static bool add_audio_stream(OutputStream* ost, AVFormatContext* oc, const AVCodec** codec, AVCodecID id,
                                 EncodeParameters params);
    static bool open_video(const AVCodec* codec, OutputStream* ost, AVDictionary* options);
    static bool open_audio(const AVCodec* codec, OutputStream* ost, AVDictionary* options);
    static std::unique_ptr<AVFrame, AVFrameDeleter> alloc_picture(AVPixelFormat format, int width, int height);
    static std::unique_ptr<AVFrame, AVFrameDeleter> alloc_audio_frame(AVSampleFormat format,
                                                                      const AVChannelLayout& channelLayout,
                                                                      int sampleRate, int nbSamples);
    static int write_frame(AVFormatContext* formatContext, const AVRational* timeBase, AVStream* stream,
                           AVPacket* packet);

    /// Sends `frame` (null = flush) and writes every packet the encoder gives back; the bytes written, or
    /// a negative code.
    int send_and_write(OutputStream& ost, const AVFrame* frame, const char* function, const char* sendMessage,
                       const char* receiveMessage, const char* writeMessage);
    static void freeDictionary(AVDictionary* dictionary);
    /// Writes every passthrough packet whose time stamps are settled (all of them when `finishing`);
    /// 0 or the first write failure.
    int write_passthrough(bool finishing);
    /// Frees the file, streams and buffers and zeroes the counters.
    void release();
    bool isWritable() const { return formatContext && m_headerWritten; }
    /// The error of a file that can no longer be written (a full disk), else 0: every later call returns it.
    int outputFailure() const
    {
        return formatContext && formatContext->pb && formatContext->pb->error < 0 ? formatContext->pb->error : 0;
    }

    OutputStream videoStream;
    OutputStream audioStream;
    const AVOutputFormat* outputMuxer = nullptr;  ///< not owned
    std::unique_ptr<AVFormatContext, AVOutputContextDeleter> formatContext;
    int inputSampleRate = 16000;  ///< stamped on each audio input frame, no effect on conversion
    std::unique_ptr<uint8_t, AVMallocDeleter> audioOutBuffer;
    int audioOutBufferSize = 0;

    // Muxer descriptions are read-only in FFmpeg 5, so the codecs chosen by open live here.
    AVCodecID m_effectiveVideoCodec = AV_CODEC_ID_NONE;
    AVCodecID m_effectiveAudioCodec = AV_CODEC_ID_NONE;
    int m_audioFrameSize = 0;
    bool m_headerWritten = false;
    bool m_bitExact = false;
    std::unique_ptr<AVDictionary, void (*)(AVDictionary*)> m_extraVideoOptions{nullptr, &freeDictionary};
    std::unique_ptr<AVPacket, AVPacketDeleter> m_packet;  ///< reused for every packet received
    std::unique_ptr<AVPacket, AVPacketDeleter> m_heldPacket;  ///< the last video packet of a drain, held back
    int64_t m_videoEndPts = 0;  ///< end of the latest picture written, video encoder time base
    std::unique_ptr<encoding::PassthroughStream> m_passthrough;  ///< pictures encoded elsewhere, once used
    int m_closeStatus = 0;
};

}  // namespace tarn
