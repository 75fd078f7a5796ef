#pragma once

// Small coded streams made by the ffmpeg command-line tool at test time, their packets as libavformat
// demuxes them, and FFmpeg's own per-frame MD5s for comparison.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

using Packets = std::vector<std::vector<uint8_t>>;

/// Runs `ffmpeg -y -loglevel error <arguments> <dir>/<fileName>`; returns the file's path, or "" when the
/// tool failed.
std::string makeStream(const std::string& dir, const std::string& fileName, const std::string& arguments);
/// Every packet of the first video stream, in file order; empty when the file cannot be read.
Packets readVideoPackets(const std::string& path);
/// The MD5 column of `ffmpeg -f framemd5 -pix_fmt <pixelFormat>` for the file's first video stream, every
/// decoded frame passed through (no frame-rate conversion).
std::vector<std::string> ffmpegFrameMd5(const std::string& path, const std::string& pixelFormat = "yuv420p");

}  // namespace tarn::test
