#pragma once

// Already-encoded video on its way to the muxer: each packet is copied, its picture read by FFmpeg's
// parser, and released with time stamps once its place in presentation order is known.

#include <cstdint>
#include <deque>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "codecs/encoding/presentation_clock.h"

namespace tarn::encoding {

struct ParserDeleter {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct ParserContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PassthroughPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PassthroughPacket = std::unique_ptr<AVPacket, PassthroughPacketDeleter>;

/// The pictures of one passthrough video stream, in the order the host gives them (decode order).
/// Time stamps are in pictures (one tick of the stream's frame rate per picture).
class PassthroughStream {
public:
    /// A parser for `codec` when FFmpeg has one; codecs whose descriptor allows reordering wait for their
    /// presentation order, all others go out in the order given.
    explicit PassthroughStream(AVCodecID codec);

    /// Copies one packet (the host's bytes are only read during the call) and reads its picture.
    /// 0, or AVERROR(ENOMEM).
    int add(const uint8_t* data, int size);
    /// No more packets: every waiting packet gets its stamps.
    void finish();
    /// The oldest waiting packet once its stamps are settled (pts, dts, duration 1, key flag), else null.
    PassthroughPacket next();
    /// Packets added and not yet released.
    size_t waiting() const { return m_packets.size(); }
    /// One past the latest picture shown, in pictures (after `finish`: the end of the whole stream).
    int64_t presentationEnd() const;

private:
    PictureFacts readPicture(AVPacket* packet);

    std::unique_ptr<AVCodecParserContext, ParserDeleter> m_parser;
    std::unique_ptr<AVCodecContext, ParserContextDeleter> m_parserContext;
    bool m_intraOnly = false;
    bool m_first = true;
    PresentationClock m_clock;
    std::deque<PassthroughPacket> m_packets;
};

}  // namespace tarn::encoding
