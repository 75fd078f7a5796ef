#pragma once

// The level mapping of 8-bit YUV samples between studio range (luma 16-235, chroma 16-240 around 128) and
// full range (0-255), for code that changes levels without libswscale (the encoder's own picture, the
// overlay of a blend). One table per direction and component, made once.

#include <array>
#include <cstdint>

#include <tarn/color_range.h>

#include "codecs/planes/plane_view.h"

namespace tarn::planes {

using LevelTable = std::array<uint8_t, 256>;

/// The sample each value of `from` becomes in `to`, clipped to 0-255: luma y' = round((y - 16) x 255 /
/// 219) (studio to full) or round(y x 219 / 255) + 16 (full to studio); chroma
/// c' = round((c - 128) x 255 / 224) + 128 or round((c - 128) x 224 / 255) + 128. The identity when the
/// ranges are equal.
const LevelTable& levelTable(ColorRange from, ColorRange to, bool chroma);

/// Maps every visible sample of a one-byte-per-sample plane through `table`, in place.
void mapLevels(const MutablePlaneView& plane, const LevelTable& table);

}  // namespace tarn::planes
