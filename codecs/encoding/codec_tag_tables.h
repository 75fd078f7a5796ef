#pragma once

// Reading a muxer's codec tag tables. FFmpeg 5 publishes them only as `AVOutputFormat::codec_tag`, an array
// of pointers to opaque tables; each table is a run of (codec id, tag) pairs ended by id 0. The pair layout
// is FFmpeg's own (libavformat/internal.h) and has not changed since the field exists; it is only read.

extern "C" {
#include <libavformat/avformat.h>
}

namespace tarn::encoding {

struct CodecTagPair {
    AVCodecID id;
    unsigned int tag;
};

/// Calls `visit(id, tag)` for every pair of every table, in table order, and `endTable()` after each table.
template <typename Visit, typename EndTable>
void forEachCodecTag(const AVOutputFormat* muxer, Visit visit, EndTable endTable)
{
    if (!muxer || !muxer->codec_tag)
        return;
    for (const AVCodecTag* const* table = muxer->codec_tag; *table; ++table) {
        for (const auto* pair = reinterpret_cast<const CodecTagPair*>(*table); pair->id != AV_CODEC_ID_NONE; ++pair)
            visit(pair->id, pair->tag);
        endTable();
    }
}

template <typename Visit>
void forEachCodecTag(const AVOutputFormat* muxer, Visit visit)
{
    forEachCodecTag(muxer, visit, [] {});
}

}  // namespace tarn::encoding
