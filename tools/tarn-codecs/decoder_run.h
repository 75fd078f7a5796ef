#pragma once

// Decodes a whole media file through the library's Decoder, as a host would: one payload per unit as a
// camera sends it (container packets converted, see tarnsamples::readPackets; H.265 without the start
// code that Decoder adds), then a flush at the end of input.

#include <cstdint>
#include <functional>
#include <string>

#include <tarn/video_frame.h>

namespace tarntool {

struct DecoderRun {
    std::string error;              ///< empty on success; one line otherwise
    unsigned char letter = ' ';     ///< the image type the stream was decoded as
    size_t units = 0;               ///< packets fed
    int frames = 0;                 ///< frames out, drained tail included
    int width = 0;                  ///< of the first frame
    int height = 0;
    int64_t decodingNanoSecs = 0;   ///< sum of the frames' decoding times (per call, counted once)
};

/// `letter` 0 maps the stream's codec to its image type letter. onFrame sees every frame in output order;
/// onProgress (units done, units in all) is called after each unit.
DecoderRun decodeFile(const std::string& path, unsigned char letter, bool useHardware,
                      const std::function<void(const tarn::VideoFrame&)>& onFrame,
                      const std::function<void(size_t, size_t)>& onProgress = {});

}  // namespace tarntool
