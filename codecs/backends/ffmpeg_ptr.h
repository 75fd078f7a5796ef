#pragma once

// Owning pointers for FFmpeg objects: every FFmpeg allocation in the library is held by one of these.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tarncodecs::ffmpeg {

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct InputFormatContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using InputFormatContextPtr = std::unique_ptr<AVFormatContext, InputFormatContextDeleter>;

/// A shared codec context (shared between the current/first/fallback slots of a decoder).
using SharedCodecContext = std::shared_ptr<AVCodecContext>;
inline SharedCodecContext makeSharedCodecContext(AVCodecContext* context)
{
    return SharedCodecContext(context, CodecContextDeleter{});
}

}  // namespace tarncodecs::ffmpeg

namespace tarncodecs::ffmpeg {

/// Memory from av_malloc (aligned for FFmpeg's SIMD code).
struct AvMemoryDeleter {
    void operator()(uint8_t* memory) const { av_free(memory); }
};
using AvMemoryPtr = std::unique_ptr<uint8_t, AvMemoryDeleter>;

struct BitstreamFilterDeleter {
    void operator()(AVBSFContext* context) const { av_bsf_free(&context); }
};
using BitstreamFilterPtr = std::unique_ptr<AVBSFContext, BitstreamFilterDeleter>;

}  // namespace tarncodecs::ffmpeg
