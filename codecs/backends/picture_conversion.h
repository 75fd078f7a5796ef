#pragma once

// Pixel-format conversion of whole pictures through libswscale on checked plane views: only the
// visible bytes of the target rows are written (codecs/planes/swscale_rows.h keeps libswscale's overshoot
// in scratch rows), and same-format planar 8-bit pictures are copied without the scaler.

#include "codecs/planes/swscale_rows.h"

namespace tarncodecs::_private {

/// Whether libswscale can convert between the two formats (checked before asking for a context, which
/// would abort the process on AV_PIX_FMT_NONE).
bool canConvert(AVPixelFormat source, AVPixelFormat target);

/// Converts `source` into `target` (same size, each in its own colour range) with `scaler` (a cached
/// context, created or replaced as needed through swsCachedContext with `flags`). Returns false when the
/// formats or sizes are not supported, the sizes differ, a view does not match its picture or memory runs
/// out.
bool convertPicture(tarn::planes::SwsCache& scaler, const tarn::planes::SwsSource& source,
                    const tarn::planes::SwsTarget& target, int flags);

}  // namespace tarncodecs::_private
