// AVEncoder: construction, ownership, queries and the FFmpeg deleters.

#include <tarn/av_encoder.h>

#include <cstring>
#include <utility>
#include <vector>

#include "codecs/encoding/passthrough_stream.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tarn {

// FFmpeg's `*_free` functions take the pointer's address and do nothing when it is null, so each
// deleter works on an empty holder.
void AVFrameDeleter::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void AVCodecContextDeleter::operator()(AVCodecContext* context) const
{
    avcodec_free_context(&context);
}

void SwsContextDeleter::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

void SwrContextDeleter::operator()(SwrContext* context) const
{
    swr_free(&context);
}

void AVPacketDeleter::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void AVOutputContextDeleter::operator()(AVFormatContext* context) const
{
    if (!context)
        return;
    // The I/O context is closed only for muxers that write to a file (AVFMT_NOFILE unset); it must
    // be closed before the format context is freed.
    if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

void AVMallocDeleter::operator()(uint8_t* memory) const
{
    av_free(memory);
}

namespace {

// Frees a stream's objects in the order the record documents: converter, scaler, frames, encoder.
void clearStream(AVEncoder::OutputStream& ost)
{
    ost.swrContext.reset();
    ost.swsContext.reset();
    ost.tmpFrame.reset();
    ost.frame.reset();
    ost.codecContext.reset();
    // The AVStream belongs to the format context, so the record only forgets its pointer.
    ost.stream = nullptr;
    ost.nextPts = 0;
    ost.samplesCount = 0;
}

}  // namespace

// Every encoder gets a packet when it is built; the move operations make sure a moved-from encoder
// still has one.
AVEncoder::AVEncoder() : m_packet(av_packet_alloc()) {}

AVEncoder::~AVEncoder()
{
    // Packet buffer, then the format context (no trailer: close writes it), then audio and video records.
    audioOutBuffer.reset();
    formatContext.reset();
    clearStream(audioStream);
    clearStream(videoStream);
}

// The moved-from encoder gets a fresh packet and `m_headerWritten` false, so it no longer behaves
// as an open output with a written header.
AVEncoder::AVEncoder(AVEncoder&& other) noexcept
    : AbstractEncoder(std::move(other)),
      videoStream(std::move(other.videoStream)),
      audioStream(std::move(other.audioStream)),
      outputMuxer(other.outputMuxer),
      formatContext(std::move(other.formatContext)),
      inputSampleRate(other.inputSampleRate),
      audioOutBuffer(std::move(other.audioOutBuffer)),
      audioOutBufferSize(other.audioOutBufferSize),
      m_effectiveVideoCodec(other.m_effectiveVideoCodec),
      m_effectiveAudioCodec(other.m_effectiveAudioCodec),
      m_audioFrameSize(other.m_audioFrameSize),
      m_headerWritten(other.m_headerWritten),
      m_bitExact(other.m_bitExact),
      m_extraVideoOptions(std::move(other.m_extraVideoOptions)),
      m_packet(std::move(other.m_packet)),
      m_heldPacket(std::move(other.m_heldPacket)),
      m_videoEndPts(other.m_videoEndPts),
      m_passthrough(std::move(other.m_passthrough)),
      m_closeStatus(other.m_closeStatus)
{
    other.m_headerWritten = false;
    other.m_packet.reset(av_packet_alloc());
}

AVEncoder& AVEncoder::operator=(AVEncoder&& other) noexcept
{
    if (this == &other)
        return *this;
    // This encoder's own resources are released before it takes `other`'s; the packets are swapped
    // so that `other` keeps a usable packet.
    release();
    videoStream = std::move(other.videoStream);
    audioStream = std::move(other.audioStream);
    outputMuxer = other.outputMuxer;
    formatContext = std::move(other.formatContext);
    inputSampleRate = other.inputSampleRate;
    audioOutBuffer = std::move(other.audioOutBuffer);
    audioOutBufferSize = other.audioOutBufferSize;
    m_effectiveVideoCodec = other.m_effectiveVideoCodec;
    m_effectiveAudioCodec = other.m_effectiveAudioCodec;
    m_audioFrameSize = other.m_audioFrameSize;
    m_headerWritten = other.m_headerWritten;
    m_bitExact = other.m_bitExact;
    m_extraVideoOptions = std::move(other.m_extraVideoOptions);
    std::swap(m_packet, other.m_packet);
    m_heldPacket = std::move(other.m_heldPacket);
    m_videoEndPts = other.m_videoEndPts;
    m_passthrough = std::move(other.m_passthrough);
    m_closeStatus = other.m_closeStatus;
    other.m_headerWritten = false;
    return *this;
}

bool AVEncoder::hasVideo() const
{
    return videoStream.codecContext != nullptr;
}

bool AVEncoder::hasAudio() const
{
    return audioStream.codecContext != nullptr;
}

int AVEncoder::getAudioInputFrameSize() const
{
    return audioStream.codecContext ? m_audioFrameSize : 0;
}

int AVEncoder::getAudioChannels() const
{
    return audioStream.codecContext ? audioStream.codecContext->ch_layout.nb_channels : 0;
}

int AVEncoder::getAudioSampleRate() const
{
    return audioStream.codecContext ? audioStream.codecContext->sample_rate : 0;
}

// Returns 1 while audio is ahead of video, -1 while it is behind or there is no video, and 0 with
// no audio or at level; the out-parameters are not written.
int AVEncoder::compareAudioVideoPTS(int& /*seconds*/, int& /*numerator*/, int& /*denominator*/,
                                    bool& /*flag*/) const
{
    if (!audioStream.codecContext)
        return 0;
    if (!videoStream.codecContext)
        return -1;
    return -av_compare_ts(videoStream.nextPts, videoStream.codecContext->time_base, audioStream.nextPts,
                          audioStream.codecContext->time_base);
}

int64_t AVEncoder::behindAudioSamples() const
{
    int seconds = 0;
    int numerator = 0;
    int denominator = 1;
    bool flag = false;
    compareAudioVideoPTS(seconds, numerator, denominator, flag);
    const int64_t rate = getAudioSampleRate();
    if (denominator == 0)
        return 0;
    // The reported seconds and fraction become samples at the audio rate, with the sign reversed.
    // Example: 1 second and 1/2 at 48000 Hz → -(24000 + 48000) = -72000.
    return -(numerator * rate / denominator + seconds * rate);
}

std::string AVEncoder::ffmpegErrorCodeToString(int code)
{
    // A 2000-byte zeroed buffer; strnlen bounds the length even if no terminator is written.
    std::vector<char> buffer(2000, '\0');
    av_strerror(code, buffer.data(), buffer.size());
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

void AVEncoder::freeDictionary(AVDictionary* dictionary)
{
    av_dict_free(&dictionary);
}

void AVEncoder::setVideoEncoderOption(const std::string& key, const std::string& value)
{
    // The raw pointer is released because av_dict_set may reallocate the dictionary; ownership is
    // taken back afterwards. With flags 0, a key that is set again gets the new value.
    AVDictionary* options = m_extraVideoOptions.release();
    av_dict_set(&options, key.c_str(), value.c_str(), 0);
    m_extraVideoOptions.reset(options);
}

// Returns the encoder to its empty state but keeps the packet, `m_bitExact` and the extra video
// options, so these still apply if the encoder is opened again.
void AVEncoder::release()
{
    formatContext.reset();
    outputMuxer = nullptr;
    audioOutBuffer.reset();
    audioOutBufferSize = 0;
    clearStream(audioStream);
    clearStream(videoStream);
    m_effectiveVideoCodec = AV_CODEC_ID_NONE;
    m_effectiveAudioCodec = AV_CODEC_ID_NONE;
    m_audioFrameSize = 0;
    m_headerWritten = false;
    m_videoEndPts = 0;
    m_heldPacket.reset();
    m_passthrough.reset();
    m_closeStatus = 0;
}

}  // namespace tarn
