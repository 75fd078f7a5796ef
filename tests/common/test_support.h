#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

/// Path of a committed fixture under tests/data.
std::string dataPath(const std::string& name);
/// A fresh, empty scratch directory under the build tree, of this process and the running test alone.
std::string scratchDir(const std::string& name);
/// The folder holding this process's scratch directories (removed at exit when every test passed).
std::string processScratchRoot();
/// Whole file as bytes (empty when it cannot be read).
std::vector<uint8_t> readFile(const std::string& path);
/// Lower-case hexadecimal MD5 of bytes.
std::string md5Hex(const void* data, size_t size);

}  // namespace tarn::test
