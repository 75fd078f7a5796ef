/*
 * Builds 256-entry tables that rescale 8-bit samples between studio and full levels, and applies
 * one in place to a plane. levelTable creates each table once, on its first call, as a
 * function-local static.
 */
#include "codecs/planes/range_levels.h"

#include <cmath>

namespace tarn::planes {
namespace {

// value' = round((value - offset) x multiplier / divisor) + centre, clipped to 0-255.
LevelTable makeTable(int offset, double multiplier, double divisor, int centre)
{
    LevelTable table{};
    for (int value = 0; value < 256; ++value) {
        // From studio to full luma, 235 maps to (219 * 255 / 219) = 255, and 10 maps to
        // round(-6.99) = -7, which is clipped to 0.
        const long mapped = std::lround((value - offset) * multiplier / divisor) + centre;
        table[static_cast<size_t>(value)] = static_cast<uint8_t>(mapped < 0 ? 0 : mapped > 255 ? 255 : mapped);
    }
    return table;
}

}  // namespace

const LevelTable& levelTable(ColorRange from, ColorRange to, bool chroma)
{
    static const LevelTable identity = makeTable(0, 1, 1, 0);
    static const LevelTable lumaToFull = makeTable(16, 255, 219, 0);
    static const LevelTable chromaToFull = makeTable(128, 255, 224, 128);
    static const LevelTable lumaToStudio = makeTable(0, 219, 255, 16);
    static const LevelTable chromaToStudio = makeTable(128, 224, 255, 128);
    if (from == to)
        return identity;
    // Any other pair of unequal ranges has a studio target.
    if (to == ColorRange::Full)
        return chroma ? chromaToFull : lumaToFull;
    return chroma ? chromaToStudio : lumaToStudio;
}

void mapLevels(const MutablePlaneView& plane, const LevelTable& table)
{
    for (int row = 0; row < plane.rows(); ++row) {
        uint8_t* samples = plane.row(row);
        // Each sample is its own table index, so the plane must hold one byte per sample.
        for (int column = 0; column < plane.rowBytes(); ++column)
            samples[column] = table[samples[column]];
    }
}

}  // namespace tarn::planes
