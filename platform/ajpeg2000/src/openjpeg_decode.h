#pragma once

#include <cstddef>
#include <cstdint>

#include "image_header.h"
#include "openjpeg_ptr.h"

namespace ajpeg2000 {

struct DecodeRequest {
    const uint8_t* data = nullptr;
    size_t size = 0;
    InputKind kind = InputKind::J2K;
    uint32_t reduction = 0;
    int threads = 1;
};

/// Decodes a whole image with OpenJPEG at the requested reduction (strict: truncated data fails).
/// Returns AJ2K_OK with `image` set, or a status with `image` empty.
int decodeWithOpenJpeg(const DecodeRequest& request, ImagePtr& image);

}  // namespace ajpeg2000
