#include "codecs/encoding/passthrough_stream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

namespace tarn::encoding {

namespace {

// H.264 and H.265 keep at most 16 pictures for reordering; no codec FFmpeg writes reorders further.
constexpr int kReorderWindow = 16;

int reorderWindowFor(AVCodecID codec)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    return descriptor && (descriptor->props & AV_CODEC_PROP_REORDER) ? kReorderWindow : 0;
}

}  // namespace

PassthroughStream::PassthroughStream(AVCodecID codec)
    : m_parser(av_parser_init(codec)),
      m_parserContext(m_parser ? avcodec_alloc_context3(nullptr) : nullptr),
      m_clock(reorderWindowFor(codec))
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    m_intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    if (!m_parserContext) {
        m_parser.reset();
        return;
    }
    // Each packet the host gives is one whole picture: the parser must not wait for the next one.
    m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    m_parserContext->codec_id = codec;
}

PictureFacts PassthroughStream::readPicture(AVPacket* packet)
{
    PictureFacts facts;
    if (!m_parser) {
        // Nothing known: every picture of an intra-only codec is a key picture, otherwise only the first.
        facts.key = m_intraOnly || m_first;
        return facts;
    }
    uint8_t* picture = nullptr;
    int pictureSize = 0;
    av_parser_parse2(m_parser.get(), m_parserContext.get(), &picture, &pictureSize, packet->data, packet->size,
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    facts.bidirectional = m_parser->pict_type == AV_PICTURE_TYPE_B;
    // Parsers that cannot tell (-1) leave it to the picture type.
    facts.key = m_parser->key_frame < 0 ? m_parser->pict_type == AV_PICTURE_TYPE_I || m_intraOnly
                                        : m_parser->key_frame == 1;
    facts.order = m_parser->output_picture_number;
    return facts;
}

int PassthroughStream::add(const uint8_t* data, int size)
{
    PassthroughPacket packet(av_packet_alloc());
    // av_new_packet pads the copy with zeros, which the parser's bit reader may read.
    if (!packet || av_new_packet(packet.get(), size) < 0)
        return AVERROR(ENOMEM);
    std::memcpy(packet->data, data, static_cast<size_t>(size));
    const PictureFacts facts = readPicture(packet.get());
    m_first = false;
    if (facts.key)
        packet->flags |= AV_PKT_FLAG_KEY;
    m_clock.add(facts);
    m_packets.push_back(std::move(packet));
    return 0;
}

void PassthroughStream::finish()
{
    m_clock.finish();
}

PassthroughPacket PassthroughStream::next()
{
    if (m_packets.empty() || !m_clock.ready())
        return nullptr;
    const PictureStamps stamps = m_clock.take();
    PassthroughPacket packet = std::move(m_packets.front());
    m_packets.pop_front();
    packet->pts = stamps.pts;
    packet->dts = stamps.dts;
    packet->duration = 1;
    return packet;
}

int64_t PassthroughStream::presentationEnd() const
{
    return m_clock.presentationEnd();
}

}  // namespace tarn::encoding
