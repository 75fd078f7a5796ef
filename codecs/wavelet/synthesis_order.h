#pragma once

#include <cstdint>

#include "codecs/wavelet/synthesis.h"

namespace tarncodecs::_private {

class Block;

/// The three coefficient planes (Y, then U and V at half width) with the end of each.
struct CoefficientPlanes {
    float* y;
    float* u;
    float* v;
    const float* yEnd;
    const float* uEnd;
    const float* vEnd;
    uint32_t lumaStride;
    uint32_t chromaStride;
};

/// The 8-bit output planes (same pitch as the coefficient planes; chroma 4:2:0) with their ends.
struct OutputPlanes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    const uint8_t* yEnd;
    const uint8_t* uEnd;
    const uint8_t* vEnd;
};

/// The inverse transform for the geometry's decimation level (0..3): levels 4 down to 1 synthesised
/// vertically then horizontally (V, U, Y each time), then the horizontal level-0 step writes the
/// output; at decimation L the horizontal step of level L writes the output instead. Higher
/// decimation levels write nothing. Works in place on the planes with `scratch` (see
/// synthesis_scratch_floats). Returns whether a picture was written.
bool run_synthesis(const Block& geometry, const CoefficientPlanes& planes, const OutputPlanes& output,
                   float* scratch, const SynthesisKernels& kernels);

}  // namespace tarncodecs::_private
