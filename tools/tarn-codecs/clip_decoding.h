#pragma once

// Decodes a whole clip (or up to its first picture) through createCodecDecoder, as a host would.

#include <cstdint>
#include <memory>

#include <tarn/codec_types.h>

#include "sample-media/sample_media.h"

namespace tarntool {

struct ClipDecoding {
    int frames = 0;                                  ///< pictures decoded, drained tail included
    uint32_t width = 0;                              ///< of the first picture
    uint32_t height = 0;
    int64_t nanoseconds = 0;                         ///< time spent in decode and flush calls
    std::unique_ptr<tarncodecs::DecodedFrame> first; ///< the first picture, when any
};

/// Feeds every packet to a CodecDecoder of `kind` (software) and drains it at the end. With
/// `firstOnly`, stops as soon as a picture came out.
ClipDecoding decodeClip(const tarnsamples::MediaPackets& media, tarncodecs::CodecKind kind, bool firstOnly);

}  // namespace tarntool
