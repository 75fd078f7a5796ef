/*
 * Lays out the 42 mallat blocks of a field for a decimation level. initialise halves the field
 * size level by level and calls describe for each block to record its position and size, its plane
 * offset and its stride. dequantise, place and clear then turn one block's quantised levels into
 * floats and copy or zero them in the shared Y/U/V coefficient buffer. Descriptors are only
 * meaningful after initialise, because restore and the constructor leave the sizes at kUnset.
 */
#include "codecs/wavelet/block.h"

#include <cstring>

namespace tarncodecs::_private {

const std::array<uint8_t, Block::kBlocks> Block::kTransmissionOrder = {
    6,  9,  20, 22, 19, 23, 17, 25, 16, 26, 14, 28, 13, 29, 11, 31, 10, 32, 8,  34, 7,
    35, 5,  37, 4,  38, 2,  40, 1,  41, 0,  39, 12, 36, 15, 33, 18, 30, 21, 27, 24, 3};

void decodedSize(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel, uint32_t& width,
                 uint32_t& height)
{
    switch (decimationLevel) {
    case 0: width = fieldWidth; height = fieldHeight; break;
    case 1: width = fieldWidth / 2; height = fieldHeight; break;
    case 2: width = fieldWidth / 4; height = (fieldHeight + 1) / 2; break;
    case 3: width = fieldWidth / 8; height = (fieldHeight + 3) / 4; break;
    case 4: width = fieldWidth / 16; height = fieldHeight / 8; break;
    case 5: width = fieldWidth; height = fieldHeight * 2; break;
    default: width = fieldWidth; height = fieldHeight; break;
    }
}

Block::Block()
{
    restore();
}

void Block::restore()
{
    m_fieldWidth = m_fieldHeight = m_fieldArea = kUnset;
    m_decodedWidth = m_decodedHeight = m_decodedArea = m_decimationLevel = kUnset;
    m_widths.fill(kUnset);
    m_heights.fill(kUnset);
    m_order = kTransmissionOrder;
}

void Block::describe(int number, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int component,
                     int level)
{
    BlockDescriptor& d = m_blocks[static_cast<size_t>(number)];
    d.component = static_cast<uint16_t>(component);
    d.level = static_cast<int16_t>(level);
    // Example: for a decoded size of 720 × 288, A is 207360. U then starts at 207360 and V at
    // 259200, and both chroma planes have stride 360, giving a quarter-area plane each.
    const uint32_t chromaStride = m_decodedWidth / 2;
    d.stride = component == 0 ? m_decodedWidth : chromaStride;
    d.planeOffset = component == 0   ? 0u
                    : component == 1 ? m_decodedArea
                                     : static_cast<uint32_t>(3ull * m_decodedArea / 2);
    // Blocks below the decimation level are still given a component, stride and offset, but their
    // position and size are replaced by kLeftOut.
    if (static_cast<uint32_t>(level) < m_decimationLevel) {
        d.x = d.y = d.width = d.height = BlockDescriptor::kLeftOut;
        return;
    }
    d.x = static_cast<uint16_t>(x);
    d.y = static_cast<uint16_t>(y);
    d.width = static_cast<uint16_t>(width);
    d.height = static_cast<uint16_t>(height);
}

void Block::initialise(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel)
{
    m_fieldWidth = fieldWidth;
    m_fieldHeight = fieldHeight;
    m_fieldArea = fieldWidth * fieldHeight;
    m_decimationLevel = decimationLevel;
    decodedSize(fieldWidth, fieldHeight, decimationLevel, m_decodedWidth, m_decodedHeight);
    m_decodedArea = m_decodedWidth * m_decodedHeight;

    // Each level is half the one above, rounded up. Example: 720 gives 360, 180, 90, 45, 23, 12,
    // and 288 gives 144, 72, 36, 18.
    m_widths[0] = fieldWidth;
    for (size_t k = 1; k < m_widths.size(); ++k)
        m_widths[k] = (m_widths[k - 1] + 1) / 2;
    m_heights[0] = fieldHeight;
    for (size_t k = 1; k < m_heights.size(); ++k)
        m_heights[k] = (m_heights[k - 1] + 1) / 2;

    const auto& W = m_widths;
    const auto& H = m_heights;
    for (int c = 0; c < 3; ++c) {
        // Luma uses the widths of its level, chroma those of the next one.
        auto P = [&](int k) { return c == 0 ? W[static_cast<size_t>(k)] : W[static_cast<size_t>(k + 1)]; };
        // The level-0 band is the right part of the full plane, from x = P(1) with width P(0) −
        // P(1). Example: luma 720 wide gives x = 360 and a width of 360.
        describe(c, P(1), 0, P(0) - P(1), H[0], c, 0);
        for (int k = 1; k <= 4; ++k) {
            const uint32_t hk = H[static_cast<size_t>(k)];
            const uint32_t hAbove = H[static_cast<size_t>(k - 1)];
            const int base = 3 + 9 * (k - 1) + c;
            // At level k, HH and HL lie right of P(k+1), with HH below row H[k] and HL above it;
            // LH lies left of P(k+1) and below H[k]. Example: luma level 1 of 720 × 288 gives HH
            // at (180, 144), size 180 × 144.
            describe(base + 0, P(k + 1), hk, P(k) - P(k + 1), hAbove - hk, c, k);  // HH
            describe(base + 3, P(k + 1), 0, P(k) - P(k + 1), hk, c, k);            // HL
            describe(base + 6, 0, hk, P(k + 1), hAbove - hk, c, k);                // LH
        }
        describe(39 + c, 0, 0, P(5), H[4], c, 5);
    }
}

void Block::dequantise(const BlockDescriptor& block, float binWidth, const int16_t* levels,
                       float* blockArray)
{
    const uint32_t count = block.count();
    // With a bin width of 0 the block is zeroed without reading levels.
    if (binWidth == 0.0f) {
        std::memset(blockArray, 0, sizeof(float) * count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        blockArray[i] = static_cast<float>(levels[i]) * binWidth;
}

void Block::place(const BlockDescriptor& block, float* coefficients, uint32_t bufferLength,
                  const float* blockArray, uint32_t blockArrayLength)
{
    // Offsets are computed in 64 bits so that a large y × stride cannot wrap. Rows copied before
    // the first out-of-range row stay written.
    uint64_t destination = block.planeOffset + static_cast<uint64_t>(block.y) * block.stride + block.x;
    uint64_t source = 0;
    for (uint32_t row = 0; row < block.height; ++row) {
        if (destination + block.width > bufferLength || source + block.width > blockArrayLength)
            return;
        std::memcpy(coefficients + destination, blockArray + source, sizeof(float) * block.width);
        destination += block.stride;
        source += block.width;
    }
}

void Block::clear(const BlockDescriptor& block, float* coefficients, uint32_t bufferLength)
{
    uint64_t destination = block.planeOffset + static_cast<uint64_t>(block.y) * block.stride + block.x;
    // Rows are checked in the same way as in place, one at a time.
    for (uint32_t row = 0; row < block.height; ++row) {
        if (destination + block.width > bufferLength)
            return;
        std::memset(coefficients + destination, 0, sizeof(float) * block.width);
        destination += block.stride;
    }
}

}  // namespace tarncodecs::_private
