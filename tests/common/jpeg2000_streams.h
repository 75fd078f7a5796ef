#pragma once

// JPEG 2000 code streams and JP2 files built from a description, for tests that need a given shape:
// size, components, tiles, resolution levels, code-block and precinct sizes, quality layers. The code
// streams carry only empty packets (one zero byte each), so they are tiny whatever their size and
// decode to a flat picture; JP2 files wrap any code stream with a colour space, palette, component
// mapping and channel definitions. fuzz/make_jpeg2000_corpus.cpp writes the same shapes as seeds.

#include <cstdint>
#include <vector>

namespace tarn::test::jpeg2000 {

struct StreamShape {
    uint32_t width = 64;
    uint32_t height = 64;
    uint32_t components = 1;
    uint32_t precision = 8;  ///< bits per sample, 1..38 (beyond 31 only to be refused)
    bool isSigned = false;
    uint32_t chromaDx = 1;  ///< subsampling of components 1 and 2
    uint32_t chromaDy = 1;
    uint32_t tileWidth = 0;  ///< 0: one tile
    uint32_t tileHeight = 0;
    uint32_t levels = 5;  ///< decomposition levels
    uint32_t codeBlockWidthLog2 = 6;
    uint32_t codeBlockHeightLog2 = 6;
    /// Precinct size (log2, width = height) per resolution, lowest first; empty: the maximum.
    std::vector<uint8_t> precinctLog2;
    uint32_t layers = 1;
    bool componentTransform = false;
    /// When not 0, every tile-part header repeats the COD with code-blocks of this size (log2, square).
    uint32_t tilePartCodeBlockLog2 = 0;
    /// Bytes of Part 2 multiple component transform segments (MCT) in the main header.
    uint32_t transformSegmentBytes = 0;
    /// Whether to write the empty packets a decoder reads; without them the stream is only a header.
    bool withPackets = true;
    /// Tile-parts written at most (one per tile, in order); fewer than the tiles cuts the stream short.
    uint32_t writtenTiles = UINT32_MAX;
};

/// The shape of a `width` x `height` picture of `components` components with square code-blocks of
/// 2^`codeBlockLog2` samples a side; everything else as StreamShape's defaults.
StreamShape shapeOf(uint32_t width, uint32_t height, uint32_t components, uint32_t codeBlockLog2);

/// A raw code stream of `shape`: SOC, SIZ, COD, QCD, then per tile SOT, SOD and the tile's packets, EOC.
std::vector<uint8_t> emptyCodestream(const StreamShape& shape);

/// A palette column: its depth in bits and one value per entry.
struct PaletteColumn {
    uint32_t depth = 8;
    std::vector<uint32_t> values;
};

struct ComponentMapping {
    uint16_t component = 0;
    bool usesPalette = true;
    uint8_t paletteColumn = 0;
};

struct ChannelDefinition {
    uint16_t channel = 0;
    uint16_t type = 0;  ///< 0 colour, 1 opacity
    uint16_t association = 0;
};

struct Jp2Boxes {
    uint32_t colourSpace = 16;  ///< enumerated: 16 sRGB, 17 grey, 18 sYCC
    std::vector<PaletteColumn> palette;  ///< empty: no pclr box
    std::vector<ComponentMapping> mappings;  ///< empty: no cmap box
    std::vector<ChannelDefinition> definitions;  ///< empty: no cdef box
};

/// A JP2 file: signature, file type, header (image header, colour, palette, mapping, definitions) and
/// `codestream` in its box. The image header takes its size from the code stream's SIZ.
std::vector<uint8_t> jp2File(const std::vector<uint8_t>& codestream, const Jp2Boxes& boxes);

}  // namespace tarn::test::jpeg2000
