#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarncodecs::_private {

/// Where one mallat block lies in its component's coefficient plane.
struct BlockDescriptor {
    static constexpr uint16_t kLeftOut = 32767;  ///< in x, y, width, height: not at this decimation

    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t component = 0;  ///< 0 = Y, 1 = U, 2 = V (also selects the model 1 code table)
    uint32_t planeOffset = 0;
    uint32_t stride = 0;
    int16_t level = 0;  ///< decomposition level 0..5

    bool leftOut() const { return width == kLeftOut; }
    uint32_t count() const { return static_cast<uint32_t>(width) * height; }
};

/// Geometry of the 42 mallat blocks of a field and the per-block steps between the modeller and the
/// transform: dequantisation into the block array, placing into and clearing the coefficient planes.
///
/// Blocks 0..2 are level 0 (band H) of Y, U, V; block 3 + 9(k-1) + 3b + c is level k (1..4), band b
/// (0 HH, 1 HL, 2 LH), component c; blocks 39..41 are the LL band. The coefficient buffer holds Y at 0
/// (stride D), U at A and V at 3A/2 (stride D/2), A = D × E the decoded luma area.
class Block {
public:
    static constexpr int kBlocks = 42;
    static constexpr uint32_t kUnset = 999999999;
    /// The fixed transmission order: block number at each position.
    static const std::array<uint8_t, kBlocks> kTransmissionOrder;

    Block();
    virtual ~Block() = default;

    /// Restores the constructor's state (size fields unset, transmission order).
    void restore();
    /// Computes sizes and descriptors for a field and decimation level. Blocks of levels below the
    /// decimation level are marked left out. Plane offsets and strides use the decoded size.
    void initialise(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel);

    const BlockDescriptor& descriptor(int block) const { return m_blocks[static_cast<size_t>(block)]; }
    int block_at(int position) const { return m_order[static_cast<size_t>(position)]; }
    uint32_t luma_width(int k) const { return m_widths[static_cast<size_t>(k)]; }    ///< W0..W6
    uint32_t luma_height(int k) const { return m_heights[static_cast<size_t>(k)]; }  ///< H0..H4
    uint32_t decoded_width() const { return m_decodedWidth; }
    uint32_t decoded_height() const { return m_decodedHeight; }
    uint32_t decoded_area() const { return m_decodedArea; }
    uint32_t decimation_level() const { return m_decimationLevel; }

    /// block[i] = level[i] × binWidth for the block's width × height values (all 0 when the bin width
    /// is exactly 0). `blockArray` must hold that many floats.
    static void dequantise(const BlockDescriptor& block, float binWidth, const int16_t* levels,
                           float* blockArray);
    /// Copies the block array (read consecutively, `blockArrayLength` floats) into the block's region of
    /// the coefficient buffer (`bufferLength` floats); stops at the first row that would end beyond
    /// either.
    static void place(const BlockDescriptor& block, float* coefficients, uint32_t bufferLength,
                      const float* blockArray, uint32_t blockArrayLength);
    /// Sets the block's region to 0 (rows ending beyond the buffer are left alone).
    static void clear(const BlockDescriptor& block, float* coefficients, uint32_t bufferLength);

private:
    void describe(int number, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int component,
                  int level);

    uint32_t m_fieldWidth = kUnset;
    uint32_t m_fieldHeight = kUnset;
    uint32_t m_fieldArea = kUnset;
    uint32_t m_decodedWidth = kUnset;
    uint32_t m_decodedHeight = kUnset;
    uint32_t m_decodedArea = kUnset;
    uint32_t m_decimationLevel = kUnset;
    std::array<uint32_t, 7> m_widths{};
    std::array<uint32_t, 5> m_heights{};
    std::array<BlockDescriptor, kBlocks> m_blocks{};
    std::array<uint8_t, kBlocks> m_order{};
};

/// Decoded luma size for a field at a decimation level: 0: W × H; 1: W/2 × H; 2: W/4 × (H+1)/2;
/// 3: W/8 × (H+3)/4; 4: W/16 × H/8; 5: W × 2H; higher: W × H.
void decodedSize(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel, uint32_t& width,
                 uint32_t& height);

}  // namespace tarncodecs::_private
