#pragma once

// RGB to YUV with the ITU-R BT.601 coefficients, as the colour fills use it, in either colour range.

#include <tarn/color_range.h>

namespace tarn::frameops {

/// Converts a QRgb (alpha 24..31, red 16..23, green 8..15, blue 0..7) into a packed YUV value: the
/// input's alpha in bits 24..31, Y in 16..23, U in 8..15, V in 0..7. Computed in double precision.
/// Studio range: truncated toward zero, Y clamped to 16..235, U and V to 16..240. Full range (the JPEG
/// form of the same matrix): rounded to nearest, all three 0..255, so white is 255 and black 0.
unsigned int rgbToYuvBt601(unsigned int rgb, ColorRange range);

}  // namespace tarn::frameops
