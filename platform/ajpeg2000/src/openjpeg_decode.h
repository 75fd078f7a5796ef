#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_header.h"
#include "openjpeg_ptr.h"

namespace ajpeg2000 {

struct DecodeRequest {
    const uint8_t* data = nullptr;
    size_t size = 0;
    InputKind kind = InputKind::J2K;
    uint32_t reduction = 0;
    int threads = 1;
    /// The code stream components to decode, ascending; fewer than all restricts OpenJPEG to them.
    std::vector<uint32_t> components;
};

/// Decodes a whole image with OpenJPEG at the requested reduction (strict: truncated data fails). JP2
/// palettes, component mappings and channel definitions are not applied: `image` holds code stream
/// components, all of them or the requested ones in order. Returns AJ2K_OK with `image` set, or a
/// status with `image` empty.
int decodeWithOpenJpeg(const DecodeRequest& request, ImagePtr& image);

}  // namespace ajpeg2000
