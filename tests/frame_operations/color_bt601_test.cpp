#include <gtest/gtest.h>

#include "codecs/frames/color_bt601.h"

namespace tarn::frameops {
namespace {

// Values worked out by hand from Y = 0.257 R + 0.504 G + 0.098 B + 16, U = -0.148 R - 0.291 G + 0.439 B
// + 128, V = 0.439 R - 0.368 G - 0.071 B + 128, truncated toward zero and clamped.
TEST(RgbToYuvBt601, KnownColoursTruncationClampAndAlpha)
{
    struct Case {
        unsigned int rgb;
        unsigned int yuv;
    };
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
        EXPECT_EQ(rgbToYuvBt601(c.rgb), c.yuv) << std::hex << c.rgb;
}

}  // namespace
}  // namespace tarn::frameops
