#pragma once

// An independent decode of a clip: a plain libavcodec send/receive loop (no back end code), each picture
// converted to planar 4:2:0 the way the back end describes it (full-range JPEG formats read as their
// limited-range twins, bilinear) into generously padded planes. Hashes cover only the visible bytes.

#include <array>
#include <string>
#include <vector>

#include <tarn/codec_types.h>

#include "sample-media/sample_media.h"

namespace tarn::test {

struct PlaneHashes {
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<std::string, 3> md5;
};

/// Every picture of the clip, drained tail included, in output order.
std::vector<PlaneHashes> referenceDecode(const tarnsamples::MediaPackets& media);

/// Hashes of the visible bytes of a 4:2:0 DecodedFrame's three planes.
PlaneHashes hashesOf(const tarncodecs::DecodedFrame& frame);
/// One MD5 over the visible bytes of Y, U and V of a 4:2:0 DecodedFrame: what `ffmpeg -f framemd5 -pix_fmt
/// yuv420p` gives for the same picture.
std::string framemd5Of(const tarncodecs::DecodedFrame& frame);

}  // namespace tarn::test
