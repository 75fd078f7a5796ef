#pragma once

// Reads what a JPEG 2000 code stream says about its size before anything is decoded: the SIZ segment,
// every coding style (COD and COC segments of the main header and of every tile-part header) and the
// main-header segments that OpenJPEG copies into each tile. Nothing is allocated per tile or per code-block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ajpeg2000 {

/// Resolution levels a coding style may give (32 decomposition levels + 1).
constexpr uint32_t kMaxResolutions = 33;

/// One COD or COC: what decides how many precincts and code-blocks a component has.
struct CodingStyle {
    uint8_t resolutions = 0;  ///< decomposition levels + 1
    uint8_t codeBlockWidthLog2 = 0;
    uint8_t codeBlockHeightLog2 = 0;
    uint8_t codeBlockStyle = 0;  ///< SPcod code-block style bits (bypass, termination, ...)
    std::array<uint8_t, kMaxResolutions> precinctWidthLog2{};  ///< per resolution, lowest first; 15 by default
    std::array<uint8_t, kMaxResolutions> precinctHeightLog2{};

    bool operator==(const CodingStyle& other) const;
};

struct ComponentHeader {
    uint32_t precision = 0;  ///< bits per sample, 1..31
    bool isSigned = false;
    uint32_t dx = 1;  ///< horizontal and vertical subsampling on the reference grid
    uint32_t dy = 1;
    /// Every distinct coding style some header gives this component: each tile uses one of them.
    std::vector<CodingStyle> styles;
};

struct CodestreamHeader {
    // Image area on the reference grid and the tile grid (SIZ).
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t tileX0 = 0, tileY0 = 0, tileWidth = 0, tileHeight = 0;
    uint32_t tilesAcross = 0, tilesDown = 0;
    std::vector<ComponentHeader> components;
    uint32_t layers = 0;               ///< most quality layers any COD gives
    bool componentTransform = false;   ///< some COD asks for the multiple component transform
    uint64_t copiedPerTileBytes = 0;   ///< main-header transform segments (MCT, MCC, MCO) repeated per tile

    uint32_t width() const { return x1 - x0; }
    uint32_t height() const { return y1 - y0; }
    uint64_t tiles() const { return uint64_t(tilesAcross) * tilesDown; }
};

/// Parses the code stream in `data` (`size` bytes, starting with SOC). Returns AJ2K_OK,
/// AJ2K_ERR_HEADER for a damaged or inconsistent main header, or AJ2K_ERR_UNSUPPORTED for sample
/// precisions OpenJPEG does not decode, AJ2K_ERR_LIMIT beyond the limits of SIZ or of the coding
/// styles. Damage after the main header only ends the tile-part scan: OpenJPEG stops there as well.
int readCodestreamHeader(const uint8_t* data, size_t size, CodestreamHeader& header);

}  // namespace ajpeg2000
