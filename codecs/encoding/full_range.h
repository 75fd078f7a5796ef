#pragma once

// Hosts hand over pictures in limited ("TV") range, luma 16-235 and chroma 16-240. The JPEG encoders take
// full-range YUV only (JFIF has no way to say otherwise), so their pictures are stretched to 0-255 first;
// a player then shows the same colours as from any other codec.

extern "C" {
#include <libavutil/frame.h>
}

namespace tarn::encoding {

/// Stretches the three planes of a YUV 4:2:0 picture (`width` × `height`, chroma rounded up) from limited
/// to full range in place.
void expandToFullRange(AVFrame* picture, int width, int height);

}  // namespace tarn::encoding
