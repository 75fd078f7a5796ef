/*
 * Builds a deterministic synthetic 4:2:0 test picture and compares luma planes by PSNR.
 * make_sample_picture samples colourAt at every pixel centre and converts the colour to BT.601
 * studio-range YCbCr. It averages chroma over 2×2 blocks, and luma_psnr scores a decoded luma
 * plane against the source.
 */
#include "codecs/wavelet/sample_picture.h"

#include <algorithm>
#include <cmath>

namespace tarncodecs::_private {
namespace {

struct Rgb {
    double r, g, b;
};

// A small hash noise in [0, 1) for texture.
double noise(uint32_t x, uint32_t y)
{
    // Unsigned arithmetic wraps, so the same x and y always give the same value; the low 16 bits
    // over 65536 keep the result below 1.
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFFu) / 65536.0;
}

Rgb colourAt(double x, double y, uint32_t px, uint32_t py)
{
    // x, y in [0, 1).
    const double hill = 0.62 + 0.08 * std::sin(x * 9.0) + 0.04 * std::sin(x * 23.0 + 1.0);
    // Regions are tested in order, so the house covers ground and sky, the ground covers the sun,
    // and the sun covers the sky; y grows downwards, so y > hill means below the hill line.
    if (x > 0.55 && x < 0.8 && y > 0.38 && y < 0.7) {  // house with a window
        if (x > 0.62 && x < 0.7 && y > 0.45 && y < 0.55)
            return {40, 60, 90};
        return {170 + 20 * noise(px, py), 120, 90};
    }
    if (y > hill) {  // textured ground
        const double grass = 0.5 + 0.5 * std::sin(x * 140.0 + y * 30.0);
        return {50 + 40 * grass + 30 * noise(px, py), 110 + 50 * grass, 40 + 20 * noise(px + 7, py)};
    }
    const double sunDistance = std::hypot(x - 0.2, y - 0.22);
    if (sunDistance < 0.07)
        return {250, 230, 120};
    // sky gradient with soft clouds
    const double cloud = std::max(0.0, std::sin(x * 12.0) * std::sin(y * 20.0 + x * 3.0)) * 60.0;
    // Channels can exceed 255 here (blue up to 260 under a full cloud); the clamp in toByte
    // absorbs this after conversion.
    return {90 + 80 * y + cloud, 140 + 60 * y + cloud, 230 - 20 * y + cloud * 0.5};
}

uint8_t toByte(double value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

SamplePicture make_sample_picture(uint32_t width, uint32_t height)
{
    SamplePicture picture;
    picture.width = width;
    picture.height = height;
    picture.y.assign(static_cast<size_t>(width) * height, 0);
    const uint32_t cw = picture.chromaWidth();
    const uint32_t ch = picture.chromaHeight();
    std::vector<double> uSum(static_cast<size_t>(cw) * ch, 0.0);
    std::vector<double> vSum(uSum.size(), 0.0);
    std::vector<int> samples(uSum.size(), 0);
    for (uint32_t py = 0; py < height; ++py) {
        for (uint32_t px = 0; px < width; ++px) {
            // Pixel centres are sampled, so a 720-wide picture spans x from 0.5/720 to 719.5/720.
            const Rgb c = colourAt((px + 0.5) / width, (py + 0.5) / height, px, py);
            // BT.601 studio range
            const double luma = 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0;
            const double cb = 128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0;
            const double cr = 128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0;
            picture.y[static_cast<size_t>(py) * width + px] = toByte(luma);
            // Each chroma cell collects the pixels of its 2×2 block; with an odd size the edge
            // cells get fewer, for example width 5 gives chroma column 2 only pixel column 4,
            // hence the per-cell count.
            const size_t ci = static_cast<size_t>(py / 2) * cw + px / 2;
            uSum[ci] += cb;
            vSum[ci] += cr;
            ++samples[ci];
        }
    }
    picture.u.resize(uSum.size());
    picture.v.resize(vSum.size());
    for (size_t i = 0; i < uSum.size(); ++i) {
        picture.u[i] = toByte(uSum[i] / samples[i]);
        picture.v[i] = toByte(vSum[i] / samples[i]);
    }
    return picture;
}

double luma_psnr(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height)
{
    double squared = 0;
    uint64_t count = 0;
    for (uint32_t r = 1; r < height; ++r) {
        for (uint32_t x = 2; x < width; ++x) {
            const double d = static_cast<double>(a[static_cast<size_t>(r) * width + x])
                             - b[static_cast<size_t>(r) * width + x];
            squared += d * d;
            ++count;
        }
    }
    // Nothing is compared when height is at most 1 or width at most 2.
    if (count == 0)
        return 0;
    if (squared == 0)
        return 99.0;
    // Example: a mean squared error of 6.5025 gives 10 · log10(65025 / 6.5025) = 40 dB.
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(count) / squared);
}

}  // namespace tarncodecs::_private
