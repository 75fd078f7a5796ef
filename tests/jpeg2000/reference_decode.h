#pragma once

// An independent decode for comparisons: OpenJPEG's own file reader and decoder, followed by a
// floating-point conversion to 8-bit YCbCr 4:2:2 that follows the documented rules of the library.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

struct Yuv422Picture {
    uint32_t width = 0;  ///< even
    uint32_t height = 0;
    std::vector<uint8_t> y;  ///< width x height
    std::vector<uint8_t> u;  ///< width/2 x height
    std::vector<uint8_t> v;
};

/// Decodes `path` (.jp2 as JP2, anything else as a raw code stream) at `reduction`; an empty picture
/// when OpenJPEG fails.
Yuv422Picture referenceDecode(const std::string& path, uint32_t reduction);

/// PSNR in dB of two equally sized 8-bit sample arrays (1000 for identical ones, 0 for a size mismatch).
double psnr(const uint8_t* a, const uint8_t* b, size_t count);

}  // namespace tarn::test
