#pragma once

// Pixel-format conversion through libswscale that writes exactly the picture's rectangle.
//
// When libswscale converts (rather than copies same-format planes) it writes each output row up to the
// next multiple of 16 pixels past the width. Targets here are tight (stride = row bytes, as in
// DecodedFrame), so a conversion goes through a padded temporary and only the rectangle is copied out.

#include <cstdint>

#include "codecs/backends/ffmpeg_ptr.h"

namespace tarncodecs::_private {

/// Source or target planes of one picture: pointer and bytes per row of up to four planes.
struct PicturePlanes {
    const uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int stride[4] = {0, 0, 0, 0};
};
struct MutablePicturePlanes {
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int stride[4] = {0, 0, 0, 0};
};

/// Whether libswscale can convert between the two formats (checked before asking for a context, which
/// would abort the process on AV_PIX_FMT_NONE).
bool canConvert(AVPixelFormat source, AVPixelFormat target);

/// Converts a width x height picture from `source` to `target` format with `scaler` (a cached context,
/// created or replaced as needed through sws_getCachedContext with `flags`). Writes only the rows'
/// visible bytes of each target plane. Returns false (target untouched) when the formats or sizes are
/// not supported or memory runs out.
bool convertPicture(ffmpeg::SwsContextPtr& scaler, const PicturePlanes& source, AVPixelFormat sourceFormat,
                    const MutablePicturePlanes& target, AVPixelFormat targetFormat, int width, int height,
                    int flags);

}  // namespace tarncodecs::_private
