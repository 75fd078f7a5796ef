#pragma once

// A DecodedFrame's planes as checked views: the layouts of DecodedPixelFormat come from the plane
// geometry authority, and each plane is bounded by its own Buffer.

#include <tarn/codec_types.h>

#include "codecs/planes/swscale_rows.h"

namespace tarncodecs::_private {

/// The shape of a `format` picture of width x height: false for formats without a layout of their own
/// (none, the converted-only values) and for sizes the geometry refuses.
bool describeDecoded(DecodedPixelFormat format, uint32_t width, uint32_t height, tarn::planes::PictureShape& shape);

/// The frame as a picture libswscale reads / writes, in the frame's colour range. False when the frame is
/// invalid, its format has no layout, or a plane the layout needs does not hold its rows at its stride
/// inside its buffer.
bool decodedSource(const DecodedFrame& frame, tarn::planes::SwsSource& picture);
bool decodedTarget(DecodedFrame& frame, tarn::planes::SwsTarget& picture);

}  // namespace tarncodecs::_private
