#pragma once

#include <cstdint>
#include <vector>

namespace tarncodecs::_private {

/// A deterministic natural-looking 4:2:0 picture (sky gradient, hills, a sun, textured ground, a
/// house with sharp edges) for samples, tests and benchmarks of the wavelet codec.
struct SamplePicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> y;  ///< width × height
    std::vector<uint8_t> u;  ///< ceil(width/2) × ceil(height/2)
    std::vector<uint8_t> v;
    uint32_t chromaWidth() const { return (width + 1) / 2; }
    uint32_t chromaHeight() const { return (height + 1) / 2; }
};

SamplePicture make_sample_picture(uint32_t width, uint32_t height);

/// PSNR in dB of `b` against `a` over the luma plane (both width × height, packed), leaving out row 0
/// and columns 0 and 1 (which the wavelet decoder blanks).
double luma_psnr(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height);

}  // namespace tarncodecs::_private
