#include "codecs/encoding/muxer_codecs.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace tarn::encoding {

namespace {

struct TrialContextDeleter {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb) {
            uint8_t* bytes = nullptr;
            avio_close_dyn_buf(context->pb, &bytes);
            av_free(bytes);
            context->pb = nullptr;
        }
        avformat_free_context(context);
    }
};

// Stream parameters the default encoder of `codec` could give: its first pixel format and channel layout,
// 44.1 kHz or its first sample rate, or common values where it lists none.
bool describeStream(AVCodecParameters* parameters, const AVCodec* encoder)
{
    parameters->codec_type = encoder->type;
    parameters->codec_id = encoder->id;
    if (encoder->type == AVMEDIA_TYPE_VIDEO) {
        parameters->width = 352;
        parameters->height = 288;
        parameters->format = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        return true;
    }
    if (encoder->type != AVMEDIA_TYPE_AUDIO)
        return false;
    parameters->format = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // 44.1 kHz where the encoder takes it: the rate every muxer with a short list of rates (FLV) accepts.
    parameters->sample_rate = 44100;
    if (const int* rates = encoder->supported_samplerates) {
        parameters->sample_rate = rates[0] ? rates[0] : 44100;
        for (; *rates; ++rates) {
            if (*rates == 44100)
                parameters->sample_rate = 44100;
        }
    }
    parameters->frame_size = 1024;
    if (encoder->ch_layouts && encoder->ch_layouts[0].nb_channels > 0)
        return av_channel_layout_copy(&parameters->ch_layout, &encoder->ch_layouts[0]) == 0;
    av_channel_layout_default(&parameters->ch_layout, 2);
    return true;
}

// Initialises the muxer in memory with one stream of the encoder's codec (and, with `header`, writes its
// header there); FFmpeg's result.
int tryMuxer(const AVOutputFormat* muxer, const AVCodec* encoder, bool header)
{
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, muxer, nullptr, nullptr) < 0 || !raw)
        return AVERROR(ENOMEM);
    std::unique_ptr<AVFormatContext, TrialContextDeleter> context(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream || !describeStream(stream->codecpar, encoder))
        return AVERROR(ENOMEM);
    stream->time_base = encoder->type == AVMEDIA_TYPE_VIDEO ? AVRational{1, 25}
                                                            : AVRational{1, stream->codecpar->sample_rate};
    if (avio_open_dyn_buf(&raw->pb) < 0)
        return AVERROR(ENOMEM);
    return header ? avformat_write_header(raw, nullptr) : avformat_init_output(raw, nullptr);
}

// A trial stream has no codec headers (a real encoder gives them): muxers that need them answer
// AVERROR_INVALIDDATA, which says nothing about the codec itself.
bool refuses(int trial)
{
    return trial < 0 && trial != AVERROR_INVALIDDATA;
}

bool decide(const AVOutputFormat* muxer, const AVCodec* encoder)
{
    const int answer = avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL);
    // Zero is no; a codec taken only as an attached picture is no stream of pictures or sound either.
    if (answer == 0 || answer == MKTAG('A', 'P', 'I', 'C'))
        return false;
    if (muxer->flags & AVFMT_NOFILE)
        return answer > 0;
    // A yes stands unless the muxer's own checks refuse the codec (experimental, or taken by the tables
    // but not by the muxer: FLAC in MP4, Opus in MOV).
    if (answer > 0)
        return !refuses(tryMuxer(muxer, encoder, false));
    // No answer: the muxer decides, some of them only when they write their header (MPEG-PS audio).
    return !refuses(tryMuxer(muxer, encoder, true));
}

}  // namespace

bool muxerTakesCodec(const AVOutputFormat* muxer, AVCodecID id)
{
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (!muxer || !encoder)
        return false;
    // FFmpeg's muxer descriptions live as long as the process, and so do the answers: each pair is tried
    // once (the trials log FFmpeg's own messages of refusal).
    static std::mutex mutex;
    static std::map<std::pair<const AVOutputFormat*, AVCodecID>, bool> answers;
    const auto key = std::make_pair(muxer, id);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto known = answers.find(key);
        if (known != answers.end())
            return known->second;
    }
    const bool takes = decide(muxer, encoder);
    std::lock_guard<std::mutex> lock(mutex);
    answers.emplace(key, takes);
    return takes;
}

void forEachCodecTag(const AVOutputFormat* muxer, const std::function<void(AVCodecID, unsigned)>& visit,
                     const std::function<void()>& endTable)
{
    if (!muxer || !muxer->codec_tag)
        return;
    for (const AVCodecTag* const* table = muxer->codec_tag; *table; ++table) {
        // The public look-up takes a list of tables: ask this one alone.
        const AVCodecTag* const single[] = {*table, nullptr};
        const AVCodecDescriptor* descriptor = nullptr;
        while ((descriptor = avcodec_descriptor_next(descriptor))) {
            unsigned tag = 0;
            if (av_codec_get_tag2(single, descriptor->id, &tag))
                visit(descriptor->id, tag);
        }
        endTable();
    }
}

}  // namespace tarn::encoding
