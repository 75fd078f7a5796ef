#pragma once

// Reads the boxes of a JP2 file that decide which channels an image has and what they mean: the colour
// space box, the palette, the component mapping and the channel definitions, and where the code
// stream lies. The palette stays in the caller's data; nothing is expanded.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ajpeg2000 {

/// A palette (pclr box): `entries` rows of `columns` values, read in place from the file.
struct Palette {
    uint32_t entries = 0;  ///< 0: the file has no palette
    uint32_t columns = 0;
    const uint8_t* rows = nullptr;  ///< the first row; rows are `rowBytes` apart
    size_t rowBytes = 0;
    std::vector<uint8_t> depth;         ///< bits of each column, 1..32
    std::vector<uint8_t> isSigned;      ///< per column
    std::vector<uint32_t> columnOffset; ///< byte offset of each column inside a row

    /// The value in row `entry` of `column` (both in range).
    uint32_t value(uint32_t entry, uint32_t column) const;
};

/// A channel of the image after the component mapping (cmap box).
struct ChannelMapping {
    uint32_t component = 0;
    bool usesPalette = false;
    uint32_t paletteColumn = 0;
};

/// A channel definition (cdef box).
struct ChannelDefinition {
    uint32_t channel = 0;
    uint32_t type = 0;         ///< 0 colour, 1 opacity, 2 premultiplied opacity
    uint32_t association = 0;  ///< colour number from 1, 0 for the whole image
};

struct Jp2Header {
    bool hasEnumeratedColourSpace = false;
    uint32_t enumeratedColourSpace = 0;  ///< EnumCS of the first colr box (16 sRGB, 17 grey, 18 sYCC ...)
    Palette palette;
    std::vector<ChannelMapping> mappings;   ///< empty without a palette
    std::vector<ChannelDefinition> definitions;
    size_t codestreamOffset = 0;  ///< contents of the contiguous code stream box
    size_t codestreamSize = 0;
};

/// Reads the boxes of the JP2 file `data` (the signature checked by the caller). Returns AJ2K_OK,
/// AJ2K_ERR_HEADER for damaged or contradictory boxes, AJ2K_ERR_UNSUPPORTED for palette values
/// deeper than 32 bits.
int readJp2Header(const uint8_t* data, size_t size, Jp2Header& header);

}  // namespace ajpeg2000
