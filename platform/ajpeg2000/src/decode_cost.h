#pragma once

// What decoding an image will cost, in bytes, computed from its headers alone before OpenJPEG sees the
// data. Each term is an upper bound of what OpenJPEG 2.5 (and this library) allocates for that part;
// the work of a decode grows with the same counts (every record is initialised, every sample
// transformed), so the bound also bounds its time.

#include <cstdint>

#include "image_header.h"

namespace ajpeg2000 {

struct DecodeCost {
    uint64_t tileParameters = 0;  ///< OpenJPEG's coding parameters and index entries, every tile
    uint64_t blocks = 0;          ///< precincts, code-blocks and tag trees of every component and resolution
    uint64_t packets = 0;         ///< packet iterator tables (quality layers x precincts), every tile
    uint64_t stream = 0;          ///< the copied compressed data and its per-code-block segment records
    uint64_t working = 0;         ///< per-thread wavelet and block buffers, conversion tables, input buffer
    uint64_t samples = 0;         ///< decoded components at the reduction, 32 bits a sample
    uint64_t planes = 0;          ///< the 4:2:2 output planes

    /// Everything (saturating).
    uint64_t total() const;
    /// What no reduction lowers: everything but the samples and the planes.
    uint64_t beforePicture() const;
};

/// The cost of decoding the image described by `header` (`inputBytes` of data) at `reduction` with
/// `threads` threads. The reduction must leave at least one sample per side.
DecodeCost estimateDecodeCost(const ImageHeader& header, uint32_t reduction, uint32_t threads, uint64_t inputBytes);

}  // namespace ajpeg2000
