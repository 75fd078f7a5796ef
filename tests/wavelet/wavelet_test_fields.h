#pragma once

// Builders of small wavelet fields for the tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecs/wavelet/adv601_stream.h"

namespace tarn::test {

/// Little-endian bytes of 32-bit words.
std::vector<uint8_t> wordsToBytes(const std::vector<uint32_t>& words);
/// The word at `index` of a field.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t index);
void setWordAt(std::vector<uint8_t>& bytes, size_t index, uint32_t word);

/// The 88-word field of 42 empty blocks.
std::vector<uint8_t> smallestField();

/// Writes a field through the stream's writer half: the frame header, then for each position either
/// an empty block or the block that `coder(position, stream)` writes (returning false = empty), then the
/// closing delimiter.
using BlockCoder = std::function<bool(int position, tarncodecs::_private::Adv601Stream& stream)>;
std::vector<uint8_t> buildField(const BlockCoder& coder, uint32_t capacityWords = 1 << 18);

/// Index of the header word of the block at transmission position p (found by walking delimiters).
size_t blockHeaderWord(const std::vector<uint8_t>& bytes, int position);

/// Natural-looking sample field (encoded sample picture) of a PAL (288) or NTSC (243) height.
std::vector<uint8_t> sampleField(uint32_t height, float quantiser);

}  // namespace tarn::test
