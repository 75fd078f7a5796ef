#pragma once

// The overlay blend on raw planes, after the frame code has mapped both frames and resolved the
// position. The target pointers already point at the blend position (luma at column x, row y; chroma at
// column x / 2, row y / 2 for 4:2:0 or row y for 4:2:2); the overlay is 4:2:0 and is read from its
// top-left corner.

#include <cstdint>

#include "codecs/frames/alpha_blend_kernels.h"

namespace tarn::frameops {

struct BlendTarget {
    uint8_t* y = nullptr;
    int strideY = 0;
    uint8_t* u = nullptr;
    int strideU = 0;
    uint8_t* v = nullptr;
    int strideV = 0;
    bool chroma422 = false;  ///< target chroma has full height (4:2:2) instead of half (4:2:0)
};

struct BlendOverlay {
    const uint8_t* y = nullptr;
    int strideY = 0;
    const uint8_t* u = nullptr;
    int strideU = 0;
    const uint8_t* v = nullptr;
    int strideV = 0;
    const uint8_t* a = nullptr;  ///< alpha plane of the luma geometry, or null
    int strideA = 0;
};

enum class BlendMode { Unchanged, Copy, Constant, PerPixel };

/// Per-pixel when the overlay has alpha and `alpha` is outside 0..255; a copy for 255, or for an
/// out-of-range value without overlay alpha; nothing for 0; the constant weight for 1..254.
BlendMode blendModeFor(int alpha, bool overlayHasAlpha);

/// Blends a w x h region. Chroma: w / 2 columns; h / 2 rows for a 4:2:0 target (overlay chroma row j),
/// h rows for 4:2:2 (overlay chroma row r / 2). Per-pixel chroma weights are the larger of the two
/// horizontally neighbouring alpha samples on the chroma sample's first luma row.
/// `constantKernel` replaces the run-time choice of the constant-weight kernel (benchmarks compare the
/// scalar reference this way); null uses blendRowConstant.
void blendPlanes(const BlendTarget& target, const BlendOverlay& overlay, int w, int h, BlendMode mode,
                 int alpha, ConstantBlendRow constantKernel = nullptr);

}  // namespace tarn::frameops
