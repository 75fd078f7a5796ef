#include "codecs/frames/color_bt601.h"

#include <algorithm>

namespace tarn::frameops {
namespace {

unsigned int clampTruncated(double value, int low, int high)
{
    const int truncated = static_cast<int>(value);  // toward zero
    return static_cast<unsigned int>(std::clamp(truncated, low, high));
}

}  // namespace

unsigned int rgbToYuvBt601(unsigned int rgb)
{
    const double r = (rgb >> 16) & 0xFF;
    const double g = (rgb >> 8) & 0xFF;
    const double b = rgb & 0xFF;
    const unsigned int y = clampTruncated(0.257 * r + 0.504 * g + 0.098 * b + 16.0, 16, 235);
    const unsigned int u = clampTruncated(-0.148 * r - 0.291 * g + 0.439 * b + 128.0, 16, 240);
    const unsigned int v = clampTruncated(0.439 * r - 0.368 * g - 0.071 * b + 128.0, 16, 240);
    return (rgb & 0xFF000000u) | (y << 16) | (u << 8) | v;
}

}  // namespace tarn::frameops
