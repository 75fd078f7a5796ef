#pragma once

#include <string>

namespace tarntool {

/// Prints what ffprobe would show of a file, read back through libavformat: container, then per stream the
/// codec, picture size or audio rate and channels, packet count and duration. False when unreadable.
bool printMediaSummary(const std::string& path, const char* indent = "   ");

}  // namespace tarntool
