#pragma once

// FFmpeg's own decoding of a file, as an independent reference: the MD5 column of
// `ffmpeg -f framemd5 -pix_fmt <pixelFormat>` for the first video stream, every frame passed through.

#include <string>
#include <vector>

namespace tarn::test {

std::vector<std::string> ffmpegFrameMd5(const std::string& path, const std::string& pixelFormat = "yuv420p");

}  // namespace tarn::test
