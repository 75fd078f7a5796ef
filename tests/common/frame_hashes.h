#pragma once

#include <array>
#include <string>

#include <tarn/video_frame.h>

namespace tarn::test {

/// MD5 of the visible bytes of the Y, U and V planes (row by row, ignoring line padding); empty strings
/// when the frame cannot be mapped. Leaves the frame's mapping as it found it.
std::array<std::string, 3> planeHashes(const VideoFrame& frame);
/// One MD5 over the visible bytes of Y, then U, then V: the hash `ffmpeg -f framemd5` gives a planar
/// picture. Empty when the frame cannot be mapped; leaves the mapping as it found it.
std::string framemd5Of(const VideoFrame& frame);

}  // namespace tarn::test
