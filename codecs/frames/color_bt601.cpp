/*
 * Converts one packed RGB value to packed BT.601 YUV, keeping the input's alpha byte. Full range
 * rounds and clamps to 0..255; studio range truncates and clamps to 16..235 for Y and 16..240 for
 * U and V.
 */
#include "codecs/frames/color_bt601.h"

#include <algorithm>
#include <cmath>

namespace tarn::frameops {
namespace {

unsigned int clampTruncated(double value, int low, int high)
{
    // The cast truncates, so 235.9 becomes 235 before clamping, and negative values such as -0.7
    // become 0 and then the low bound.
    const int truncated = static_cast<int>(value);  // toward zero
    return static_cast<unsigned int>(std::clamp(truncated, low, high));
}

unsigned int clampRounded(double value)
{
    return static_cast<unsigned int>(std::clamp(static_cast<int>(std::lround(value)), 0, 255));
}

}  // namespace

unsigned int rgbToYuvBt601(unsigned int rgb, ColorRange range)
{
    const double r = (rgb >> 16) & 0xFF;
    const double g = (rgb >> 8) & 0xFF;
    const double b = rgb & 0xFF;
    unsigned int y;
    unsigned int u;
    unsigned int v;
    if (range == ColorRange::Full) {
        y = clampRounded(0.299 * r + 0.587 * g + 0.114 * b);
        u = clampRounded(-0.168736 * r - 0.331264 * g + 0.5 * b + 128.0);
        v = clampRounded(0.5 * r - 0.418688 * g - 0.081312 * b + 128.0);
    } else {
        y = clampTruncated(0.257 * r + 0.504 * g + 0.098 * b + 16.0, 16, 235);
        u = clampTruncated(-0.148 * r - 0.291 * g + 0.439 * b + 128.0, 16, 240);
        v = clampTruncated(0.439 * r - 0.368 * g - 0.071 * b + 128.0, 16, 240);
    }
    // After the clamps each component fits in one byte, so the shifts never spill into a
    // neighbour. Full-range white gives Y 255, U 128 and V 128, because each chroma row's
    // coefficients sum to zero.
    return (rgb & 0xFF000000u) | (y << 16) | (u << 8) | v;
}

}  // namespace tarn::frameops
