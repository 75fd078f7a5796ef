#pragma once

#include <cstdint>

#include <openjpeg.h>

#include "image_header.h"
#include "workspace.h"

namespace ajpeg2000 {

/// Three caller planes of 8-bit samples: Y of width x height, U and V of width/2 x height, rows packed.
/// `width` and `height` are even.
struct Planar422Target {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

/// Converts the components OpenJPEG decoded for `header`'s channel plan into `target` (see ajpeg2000.h
/// for the rules), writing exactly the target's planes. `image` holds either every code stream
/// component or just the plan's decoded ones, in order. Palette channels look their index up in the
/// header's palette. Each output position maps onto the component grid and is clamped to the
/// component's last row and column, so a component smaller than the target repeats its edge.
/// Returns AJ2K_OK, or AJ2K_ERR_DECODE when OpenJPEG left a needed component without samples.
int convertToPlanar422(const opj_image_t& image, const ImageHeader& header, Workspace& workspace,
                       const Planar422Target& target);

}  // namespace ajpeg2000
