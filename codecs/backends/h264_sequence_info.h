#pragma once

// What an H.264 sequence parameter set says about picture reordering, read from an Annex B payload
// before it goes to the decoder.

#include <cstddef>
#include <cstdint>

namespace tarncodecs::_private {

/// Looks for a sequence parameter set (NAL unit type 7) in an Annex B payload and reads whether its
/// pictures may be output in another order than they are coded: false for the Baseline profile (no B
/// slices) and for picture order count type 2 (output order is decoding order), true otherwise. Returns
/// false when the payload holds no readable sequence parameter set (`mayReorder` is then unchanged).
/// Reads nothing outside [data, data + size).
bool h264SequenceMayReorder(const uint8_t* data, size_t size, bool& mayReorder);

/// Whether an Annex B payload holds a slice of an IDR picture (NAL unit type 5), after which no picture
/// refers to any before it.
bool h264HasIdrSlice(const uint8_t* data, size_t size);

}  // namespace tarncodecs::_private
