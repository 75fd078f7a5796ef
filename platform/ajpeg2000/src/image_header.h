#pragma once

// Reads the image size and layout straight from the SIZ marker segment, before OpenJPEG sees the data,
// so that sizes and limits are checked without allocating anything.

#include <cstddef>
#include <cstdint>

namespace ajpeg2000 {

enum class InputKind { J2K, JP2 };

struct ImageHeader {
    InputKind kind = InputKind::J2K;
    uint32_t width = 0;   ///< reference grid width less its horizontal offset
    uint32_t height = 0;  ///< reference grid height less its vertical offset
    uint32_t components = 0;
    uint32_t firstPrecision = 0;
    uint64_t tiles = 0;
};

/// Parses the header of `data` read as `flags` (AJ2K_INPUT_*) and checks it against the library's
/// limits. Returns AJ2K_OK or the status describing the first problem found.
int readImageHeader(const uint8_t* data, size_t size, int flags, ImageHeader& header);

}  // namespace ajpeg2000
