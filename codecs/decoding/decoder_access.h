#pragma once

// Internal reach into a Decoder's shared codec, for tests and the library's own tools. Not exported.

#include <memory>

#include <tarn/decoder.h>

#include "codecs/backends/codec_decoder.h"

struct DecoderAccess {
    /// The shared codec, or null before a successful init.
    static tarncodecs::CodecDecoder* codec(const Decoder& decoder) { return decoder.m_codec.data(); }
    /// Installs a codec as if init had created it (for back ends built by hand, e.g. recording ones).
    static void setCodec(Decoder& decoder, std::unique_ptr<tarncodecs::CodecDecoder> codec)
    {
        decoder.m_codec = QSharedPointer<tarncodecs::CodecDecoder>(codec.release());
    }
};
