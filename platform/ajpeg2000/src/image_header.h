#pragma once

// Everything the library learns about an image before OpenJPEG sees the data: the code stream's size,
// coding styles and tiles, the JP2 palette and channels, and the resulting channel plan. Limits are
// checked here, so that sizes are known and bounded without allocating anything per tile or block.

#include <cstddef>
#include <cstdint>

#include "channel_plan.h"
#include "codestream_header.h"
#include "jp2_header.h"

namespace ajpeg2000 {

enum class InputKind { J2K, JP2 };

struct ImageHeader {
    InputKind kind = InputKind::J2K;
    CodestreamHeader codestream;
    Palette palette;  ///< points into the caller's data; empty without a palette
    ChannelPlan plan;

    uint32_t width() const { return codestream.width(); }    ///< reference grid less its offset
    uint32_t height() const { return codestream.height(); }
    uint32_t components() const { return static_cast<uint32_t>(codestream.components.size()); }
    uint32_t firstPrecision() const { return codestream.components[0].precision; }
};

/// Parses the headers of `data` read as `flags` (AJ2K_INPUT_*) and checks them against the library's
/// limits. Returns AJ2K_OK or the status describing the first problem found.
int readImageHeader(const uint8_t* data, size_t size, int flags, ImageHeader& header);

}  // namespace ajpeg2000
