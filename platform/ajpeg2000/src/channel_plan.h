#pragma once

// Decides from the headers alone what the 4:2:2 output is made of: the colour model, the one or three
// channels it reads (after the JP2 palette, component mapping and channel definitions), and the code
// stream components that have to be decoded for them. Nothing else is decoded, and a palette is never
// expanded beyond those channels.

#include <array>
#include <cstdint>
#include <vector>

#include "codestream_header.h"
#include "jp2_header.h"

namespace ajpeg2000 {

enum class ColourModel { Grey, YCbCr, Rgb };

/// Where one output channel comes from: a code stream component, directly or through a palette column.
struct ChannelSource {
    uint32_t component = 0;
    bool usesPalette = false;
    uint32_t paletteColumn = 0;
};

struct ChannelPlan {
    ColourModel model = ColourModel::Grey;
    uint32_t used = 1;  ///< 1 for grey, 3 otherwise
    std::array<ChannelSource, 3> channels{};  ///< Y (grey), Cb, Cr or R, G, B; the first `used` count
    /// Code stream components to decode, ascending. All of them when the code stream applies the
    /// multiple component transform, which needs every component.
    std::vector<uint32_t> decodedComponents;
};

/// Plans the channels of `codestream`, read from a JP2 file described by `jp2` (null for a raw code
/// stream). Returns AJ2K_OK, AJ2K_ERR_HEADER for a mapping or definition naming a missing component or
/// channel, AJ2K_ERR_LIMIT for more than AJ2K_MAX_COMPONENTS channels after the palette,
/// AJ2K_ERR_UNSUPPORTED for CMYK.
int planChannels(const CodestreamHeader& codestream, const Jp2Header* jp2, ChannelPlan& plan);

}  // namespace ajpeg2000
