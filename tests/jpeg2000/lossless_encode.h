#pragma once

// Lossless raw code streams made with OpenJPEG's encoder, for tests that need real coded pictures of a
// given content (grey against RGB, palette indices).

#include <cstdint>
#include <vector>

namespace tarn::test {

/// A raw code stream (5/3 wavelet, one layer, no component transform) of `planes`, each
/// width x height unsigned samples of `precision` bits, rows packed. Empty when OpenJPEG fails.
std::vector<uint8_t> encodeLossless(uint32_t width, uint32_t height, const std::vector<std::vector<uint16_t>>& planes,
                                    uint32_t precision = 8);

}  // namespace tarn::test
