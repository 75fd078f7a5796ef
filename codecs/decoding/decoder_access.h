#pragma once

// Internal reach into a Decoder's shared codec, for tests and the library's own tools. Not exported.

#include <cstdint>
#include <memory>
#include <vector>

#include <tarn/decoder.h>

#include "codecs/backends/codec_decoder.h"

struct DecoderAccess {
    /// The shared codec, or null before a successful init.
    static tarncodecs::CodecDecoder* codec(const Decoder& decoder) { return decoder.m_codec.data(); }
    /// The shared codec itself: a holder keeps it alive, so no later codec can take its address.
    static QSharedPointer<tarncodecs::CodecDecoder> sharedCodec(const Decoder& decoder) { return decoder.m_codec; }
    /// Installs a codec as if init had created it (for back ends built by hand, e.g. recording ones).
    static void setCodec(Decoder& decoder, std::unique_ptr<tarncodecs::CodecDecoder> codec)
    {
        decoder.m_codec = QSharedPointer<tarncodecs::CodecDecoder>(codec.release());
    }

    /// Decoder::decode with a tag on the unit (EncodedFrame::tag). `tags`, when given, receives for each
    /// frame appended the tag of the unit it was coded in, which for a reordering stream is an earlier
    /// call's; `heldBack`, when given, whether the unit was taken but its picture is held back for
    /// reordering (it comes out in a later call or from the flush).
    static bool decodeTagged(Decoder& decoder, unsigned char* data, int size, uint64_t tag,
                             std::vector<tarn::VideoFrame>& frames, std::vector<uint64_t>* tags, bool* heldBack);
    /// Decoder::flush, with each appended frame's unit tag in `tags` when given.
    static bool flushTagged(Decoder& decoder, std::vector<tarn::VideoFrame>& frames, std::vector<uint64_t>* tags);
};
