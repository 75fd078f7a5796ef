#include <gtest/gtest.h>

#include "codecs/frames/color_bt601.h"

namespace tarn::frameops {
namespace {

struct Case {
    unsigned int rgb;
    unsigned int yuv;
};

// Values worked out by hand from Y = 0.257 R + 0.504 G + 0.098 B + 16, U = -0.148 R - 0.291 G + 0.439 B
// + 128, V = 0.439 R - 0.368 G - 0.071 B + 128, truncated toward zero and clamped.
TEST(RgbToYuvBt601, StudioRangeKnownColoursTruncationClampAndAlpha)
{
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFEB8080u},  // white: Y 235.045 clamped to 235, U 128, V 128
        {0xFF000000u, 0xFF108080u},  // black: Y 16
        {0xFFFF0000u, 0xFF515AEFu},  // red: Y 81.535, U 90.26, V 239.945
        {0xFF00FF00u, 0xFF903522u},  // green: Y 144.52, U 53.795, V 34.16
        {0xFF0000FFu, 0xFF28EF6Du},  // blue: Y 40.99, U 239.945, V 109.895
        {0x7F808080u, 0x7F7D8080u},  // grey 128 keeps alpha 0x7F: Y 125.952, U 128, V 128
        {0x00FFFF00u, 0x00D21092u},  // yellow, alpha 0: Y 210.055, U 16.055, V 146.105
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgbToYuvBt601(c.rgb, ColorRange::Studio), c.yuv) << std::hex << c.rgb;
}

// The JPEG form: Y = 0.299 R + 0.587 G + 0.114 B, U = -0.168736 R - 0.331264 G + 0.5 B + 128,
// V = 0.5 R - 0.418688 G - 0.081312 B + 128, rounded and clamped to 0..255.
TEST(RgbToYuvBt601, FullRangeKnownColoursRoundingClampAndAlpha)
{
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFFFF8080u},  // white: Y 255
        {0xFF000000u, 0xFF008080u},  // black: Y 0
        {0xFFFF0000u, 0xFF4C55FFu},  // red: Y 76.245, U 84.97, V 255.5 clamped to 255
        {0xFF00FF00u, 0xFF962C15u},  // green: Y 149.685, U 43.528, V 21.235
        {0xFF0000FFu, 0xFF1DFF6Bu},  // blue: Y 29.07, U 255.5 clamped, V 107.265
        {0x7F808080u, 0x7F808080u},  // grey 128 keeps alpha 0x7F
        {0x00FF8000u, 0x00972BCAu},  // orange, alpha 0: Y 151.381, U 42.571, V 201.908
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgbToYuvBt601(c.rgb, ColorRange::Full), c.yuv) << std::hex << c.rgb;
}

}  // namespace
}  // namespace tarn::frameops
