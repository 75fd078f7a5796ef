#pragma once

// Which codecs a muxer takes, and which codec tags it writes, asked of FFmpeg through its public API only.

#include <functional>

extern "C" {
#include <libavformat/avformat.h>
}

namespace tarn::encoding {

/// Whether a file of `muxer` can hold a stream of `id`, written by the default encoder of `id`.
///
/// FFmpeg answers with `avformat_query_codec` at normal compliance. Where it says yes, the muxer is still
/// initialised in memory with such a stream, because the codec tables accept pairs that the muxer's own
/// checks refuse (FLAC and TrueHD in MP4 only as experimental, Opus or VP9 in MOV, H.263 in FLV); those are
/// left out. Where FFmpeg cannot say (muxers without codec tables or query function: MPEG-TS, MPEG-PS,
/// Ogg, MXF), the answer is whether the muxer, initialised in memory with such a stream, writes its header.
/// The trial stream has no codec headers, so a refusal for missing codec headers (AVERROR_INVALIDDATA)
/// counts as acceptance. Muxers that open outputs of their own (AVFMT_NOFILE: tee, segment, HLS ...) are
/// not tried and take only what FFmpeg says yes to. Each muxer and codec pair is decided once per process;
/// any thread.
bool muxerTakesCodec(const AVOutputFormat* muxer, AVCodecID id);

/// Calls `visit(id, tag)` for every codec of every tag table of the muxer, table by table, in codec id
/// order with the first tag the table gives for the codec, and `endTable()` after each table.
void forEachCodecTag(const AVOutputFormat* muxer, const std::function<void(AVCodecID, unsigned)>& visit,
                     const std::function<void()>& endTable);

}  // namespace tarn::encoding
