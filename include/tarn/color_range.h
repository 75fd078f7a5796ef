#pragma once

/// The colour range of YUV samples: which sample values mean black and white.

#include <cstdint>

namespace tarn {

/// Levels of the Y, U and V samples of a picture (8-bit values).
///
/// Video from most cameras and codecs is studio range; JPEG pictures (Motion JPEG, MxPEG) and streams that
/// say so (H.264 and H.265 with the full-range flag of their video usability information) are full range.
/// A frame keeps its samples as decoded and says which range they are in; the library's own conversions
/// (to and from QImage, scaling, saving, the bitmap dump, the encoder) read it, so a picture looks the
/// same whichever range it is stored in. RGB pictures always use 0-255 and have no range of their own.
enum class ColorRange : int32_t {
    Studio = 0,  ///< limited ("TV", MPEG) range: luma 16-235, chroma 16-240 around 128. The default.
    Full = 1,    ///< full ("PC", JPEG) range: luma and chroma 0-255, chroma around 128.
};

}  // namespace tarn
